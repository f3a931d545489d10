// ISO-2022-KR in, UCS-4 big-endian out.

#include "binding.h"
#include "iso2022kr.h"
#include "ucs4be.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&iso2022kr_desc, &ucs4be_desc); }
