// UCS-4 big-endian in, UTF-8 out.

#include "binding.h"
#include "ucs4be.h"
#include "utf8.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&ucs4be_desc, &utf8_desc); }
