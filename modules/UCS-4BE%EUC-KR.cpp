// UCS-4 big-endian in, EUC-KR out.

#include "binding.h"
#include "euckr.h"
#include "ucs4be.h"

const icv_pair icv_module_pair = icv_pair_of<ucs4be_desc, euckr_desc>;
