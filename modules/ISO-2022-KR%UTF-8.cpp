// ISO-2022-KR in, UTF-8 out.

#include "binding.h"
#include "iso2022kr.h"
#include "utf8.h"

const icv_pair icv_module_pair = icv_pair_of<iso2022kr_desc, utf8_desc>;
