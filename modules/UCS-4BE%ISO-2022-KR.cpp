// UCS-4 big-endian in, ISO-2022-KR out.

#include "binding.h"
#include "iso2022kr.h"
#include "ucs4be.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&ucs4be_desc, &iso2022kr_desc); }
