// EUC-KR in, UCS-4 big-endian out.

#include "binding.h"
#include "euckr.h"
#include "ucs4be.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&euckr_desc, &ucs4be_desc); }
