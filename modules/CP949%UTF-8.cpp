// CP949 in, UTF-8 out.

#include "binding.h"
#include "cp949.h"
#include "utf8.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&cp949_desc, &utf8_desc); }
