// UTF-8 in, UCS-4 big-endian out.

#include "binding.h"
#include "ucs4be.h"
#include "utf8.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&utf8_desc, &ucs4be_desc); }
