// UTF-8 in, ISO-2022-KR out.

#include "binding.h"
#include "iso2022kr.h"
#include "utf8.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&utf8_desc, &iso2022kr_desc); }
