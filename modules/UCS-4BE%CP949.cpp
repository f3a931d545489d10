// UCS-4 big-endian in, CP949 out.

#include "binding.h"
#include "ucs4be.h"
#include "cp949.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&ucs4be_desc, &cp949_desc); }
