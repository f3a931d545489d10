#ifndef UTF8_HALF_KERNELS_H
#define UTF8_HALF_KERNELS_H

// UTF-8's halves, one per object (modules/half_step.cpp), from the kernels
// of UTF-8 <-> UCS-4BE: strict decoding (utf8_ucs4be_bulk.h), which stops
// before an ill-formed or cut sequence and a NUL in a one-shot conversion;
// encoding (ucs4be_utf8_bulk.h), which also stops before U+FEFF, U+FFFE
// and U+FFFF (UCS-4BE's reader takes those): turns write them, as rare as
// they are in text.

#if ICV_HALF_DECODE
#include "utf8_ucs4be_bulk.h"

inline void half_kernel(generic_state *st, cursor &c) {
    utf8_to_ucs4be_span(c, st->via_iconvstr != 0);
}
#else
#include "ucs4be_utf8_bulk.h"

inline void half_kernel(generic_state *, cursor &c) { ucs4be_to_utf8_span(c, false); }
#endif

#endif
