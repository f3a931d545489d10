// ISO-2022-KR in, UTF-8 out.

#include "binding.h"
#include "iso2022kr.h"
#include "utf8.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&iso2022kr_desc, &utf8_desc); }
