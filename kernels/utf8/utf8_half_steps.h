#ifndef UTF8_HALF_STEPS_H
#define UTF8_HALF_STEPS_H

// UTF-8's halves for the composed loops (composed_steps.h), over the
// objects of utf8_half_kernels.h: the pairs with UTF-8 that have no family
// loop of their own.

#include "half_steps.h"

ICV_HALF_STEPS(icv_half_utf8_decode)
ICV_HALF_STEPS(icv_half_utf8_encode)

template <class E> struct utf8_decode_steps : stateless_decode_steps<icv_half_utf8_decode<>> {};
template <class E> struct utf8_encode_steps : icv_half_utf8_encode<> {};

#endif
