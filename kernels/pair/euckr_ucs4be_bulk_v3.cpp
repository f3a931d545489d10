// The bulk step compiled for x86-64-v3: AVX2 spans (euckr_ucs4be_avx2.h),
// with the 32-byte blocks for what they leave.

#include "euckr_ucs4be_avx2.h"

void euckr_ucs4be_bulk_v3(bulk_span &s) { convert_blocks_avx2(s); }
