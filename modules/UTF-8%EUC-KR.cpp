// UTF-8 in, EUC-KR out.

#include "binding.h"
#include "euckr.h"
#include "utf8.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&utf8_desc, &euckr_desc); }
