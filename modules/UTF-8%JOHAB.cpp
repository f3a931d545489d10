// UTF-8 in, JOHAB out.

#include "binding.h"
#include "johab.h"
#include "utf8.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&utf8_desc, &johab_desc); }
