// UCS-4 big-endian in, UTF-8 out.

#include "binding.h"
#include "ucs4be.h"
#include "utf8.h"

const icv_pair icv_module_pair = icv_pair_of<ucs4be_desc, utf8_desc>;
