// UTF-8 in, CP949 out.

#include "binding.h"
#include "cp949.h"
#include "utf8.h"

const icv_pair icv_module_pair = icv_pair_of<utf8_desc, cp949_desc>;
