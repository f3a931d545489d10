// JOHAB in, UTF-8 out.

#include "binding.h"
#include "johab.h"
#include "utf8.h"

const icv_pair icv_module_pair = icv_pair_of<johab_desc, utf8_desc>;
