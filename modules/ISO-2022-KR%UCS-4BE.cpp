// ISO-2022-KR in, UCS-4 big-endian out.

#include "binding.h"
#include "iso2022kr.h"
#include "ucs4be.h"

const icv_pair icv_module_pair = icv_pair_of<iso2022kr_desc, ucs4be_desc>;
