// UTF-8 in, CP949 out.

#include "binding.h"
#include "cp949.h"
#include "utf8.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&utf8_desc, &cp949_desc); }
