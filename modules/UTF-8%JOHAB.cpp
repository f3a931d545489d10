// UTF-8 in, JOHAB out.

#include "binding.h"
#include "johab.h"
#include "utf8.h"

const icv_pair icv_module_pair = icv_pair_of<utf8_desc, johab_desc>;
