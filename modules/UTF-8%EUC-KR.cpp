// UTF-8 in, EUC-KR out.

#include "binding.h"
#include "euckr.h"
#include "utf8.h"

const icv_pair icv_module_pair = icv_pair_of<utf8_desc, euckr_desc>;
