// UTF-8 in, ISO-2022-KR out.

#include "binding.h"
#include "iso2022kr.h"
#include "utf8.h"

const icv_pair icv_module_pair = icv_pair_of<utf8_desc, iso2022kr_desc>;
