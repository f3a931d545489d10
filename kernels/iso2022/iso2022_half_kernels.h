#ifndef ISO2022_HALF_KERNELS_H
#define ISO2022_HALF_KERNELS_H

// ISO-2022-KR's halves (iso2022_halves.h), one per object
// (modules/half_step.cpp).

#include "iso2022_halves.h"

#if ICV_HALF_DECODE
inline void half_kernel(generic_state *st, cursor &c) {
    iso2022_decode_half<ICV_HALF_TRAITS>::step(st, c);
}
#else
inline void half_kernel(generic_state *st, cursor &c) {
    iso2022_encode_half<ICV_HALF_TRAITS>::step(st, c);
}
#endif

#endif
