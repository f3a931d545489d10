// CP949 in, UTF-8 out.

#include "binding.h"
#include "cp949.h"
#include "utf8.h"

const icv_pair icv_module_pair = icv_pair_of<cp949_desc, utf8_desc>;
