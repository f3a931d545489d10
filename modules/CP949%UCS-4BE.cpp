// CP949 in, UCS-4 big-endian out.

#include "binding.h"
#include "cp949.h"
#include "ucs4be.h"

const icv_pair icv_module_pair = icv_pair_of<cp949_desc, ucs4be_desc>;
