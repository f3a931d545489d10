// The bulk step compiled for x86-64-v3: the same blocks, with AVX2 loads and
// widening, BMI1 bit clearing and MOVBE stores.

#include "euckr_ucs4be_blocks.h"

void euckr_ucs4be_bulk_v3(bulk_span &s) { convert_blocks(s, s.end); }
