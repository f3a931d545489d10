// UCS-4 big-endian in, JOHAB out.

#include "binding.h"
#include "ucs4be.h"
#include "johab.h"

const icv_pair icv_module_pair = icv_pair_of<ucs4be_desc, johab_desc>;
