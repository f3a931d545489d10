// The bulk step every machine runs: SSE2 blocks on x86-64, single characters
// elsewhere.

#include "euckr_ucs4be_blocks.h"

void euckr_ucs4be_bulk_baseline(bulk_span &s) { convert_blocks(s, s.end); }
