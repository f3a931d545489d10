#ifndef ASCII_HALF_STEPS_H
#define ASCII_HALF_STEPS_H

// ASCII's halves for the composed loops (composed_steps.h), over the
// objects of ascii_half_kernels.h.

#include "half_steps.h"

ICV_HALF_STEPS(icv_half_ascii_decode)
ICV_HALF_STEPS(icv_half_ascii_encode)

template <class E> struct ascii_decode_steps : stateless_decode_steps<icv_half_ascii_decode<>> {};
template <class E> struct ascii_encode_steps : icv_half_ascii_encode<> {};

#endif
