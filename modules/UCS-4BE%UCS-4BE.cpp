// UCS-4 big-endian in and out: checks and cleans UCS-4 (byte-order marks
// dropped, illegal units under the policies), and gives tools a decoder for
// UCS-4BE input like that of every other encoding.

#include "binding.h"
#include "ucs4be.h"

extern "C" void *_icv_open(void) { return icv_open_binding(&ucs4be_desc, &ucs4be_desc); }
