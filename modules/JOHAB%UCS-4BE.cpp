// JOHAB in, UCS-4 big-endian out.

#include "binding.h"
#include "johab.h"
#include "ucs4be.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&johab_desc, &ucs4be_desc); }
