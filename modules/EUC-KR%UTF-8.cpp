// EUC-KR in, UTF-8 out.

#include "binding.h"
#include "euckr.h"
#include "utf8.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&euckr_desc, &utf8_desc); }
