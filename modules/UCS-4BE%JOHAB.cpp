// UCS-4 big-endian in, JOHAB out.

#include "binding.h"
#include "ucs4be.h"
#include "johab.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&ucs4be_desc, &johab_desc); }
