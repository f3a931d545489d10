// CP949 in, UCS-4 big-endian out.

#include "binding.h"
#include "cp949.h"
#include "ucs4be.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&cp949_desc, &ucs4be_desc); }
