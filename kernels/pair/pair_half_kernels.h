#ifndef PAIR_HALF_KERNELS_H
#define PAIR_HALF_KERNELS_H

// A two-byte encoding's halves (pair_halves.h), one per object
// (modules/half_step.cpp): ICV_HALF_TRAITS names its traits, and for a
// source with kernels of its own (EUC-KR), ICV_FROM_DECODE_KERNEL_H names
// them.

#include "pair_halves.h"

#if ICV_HALF_DECODE
inline void half_kernel(generic_state *st, cursor &c) {
    pair_decode_half<ICV_HALF_TRAITS>::step(st, c);
}
#else
inline void half_kernel(generic_state *st, cursor &c) {
    pair_encode_half<ICV_HALF_TRAITS>::step(st, c);
}
#endif

#endif
