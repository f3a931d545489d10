// UCS-4 big-endian in, EUC-KR out.

#include "binding.h"
#include "euckr.h"
#include "ucs4be.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&ucs4be_desc, &euckr_desc); }
