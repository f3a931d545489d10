#ifndef UCS4_HALF_STEPS_H
#define UCS4_HALF_STEPS_H

// UCS-4BE's halves for the composed loops (composed_steps.h), over the
// objects of ucs4_half_kernels.h.  Its byte-order word is settled by the
// steps themselves, as by every read and write of a turn, and never goes
// back.

#include "half_steps.h"

ICV_HALF_STEPS(icv_half_ucs4be_decode)
ICV_HALF_STEPS(icv_half_ucs4be_encode)

template <class E> struct ucs4_decode_steps : stateless_decode_steps<icv_half_ucs4be_decode<>> {};
template <class E> struct ucs4_encode_steps : icv_half_ucs4be_encode<> {};

#endif
