// UCS-4 big-endian in, ISO-2022-KR out.

#include "binding.h"
#include "iso2022kr.h"
#include "ucs4be.h"

const icv_pair icv_module_pair = icv_pair_of<ucs4be_desc, iso2022kr_desc>;
