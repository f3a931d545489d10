// UTF-8 in, UCS-4 big-endian out.

#include "binding.h"
#include "ucs4be.h"
#include "utf8.h"

const icv_pair icv_module_pair = icv_pair_of<utf8_desc, ucs4be_desc>;
