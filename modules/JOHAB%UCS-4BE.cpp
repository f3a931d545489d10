// JOHAB in, UCS-4 big-endian out.

#include "binding.h"
#include "johab.h"
#include "ucs4be.h"

const icv_pair icv_module_pair = icv_pair_of<johab_desc, ucs4be_desc>;
