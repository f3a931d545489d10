// JOHAB in, UTF-8 out.

#include "binding.h"
#include "johab.h"
#include "utf8.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&johab_desc, &utf8_desc); }
