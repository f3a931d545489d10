// UCS-4 big-endian in, CP949 out.

#include "binding.h"
#include "ucs4be.h"
#include "cp949.h"

const icv_pair icv_module_pair = icv_pair_of<ucs4be_desc, cp949_desc>;
