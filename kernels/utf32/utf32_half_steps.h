#ifndef UTF32_HALF_STEPS_H
#define UTF32_HALF_STEPS_H

// The halves of UTF-32LE, UTF-32BE and UTF-32 for the composed loops, as
// those of the UTF-16 forms (utf16_half_steps.h), over the objects of
// utf32_half_kernels.h.

#include "half_steps.h"
#include "unit_form_steps.h"

ICV_HALF_STEPS(icv_half_utf32le_decode)
ICV_HALF_STEPS(icv_half_utf32be_decode)
ICV_HALF_STEPS(icv_half_utf32le_encode)
ICV_HALF_STEPS(icv_half_utf32be_encode)

template <class E>
struct utf32_decode_steps
    : unit_form_decode_steps<E, 32, icv_half_utf32le_decode<>, icv_half_utf32be_decode<>> {};

template <class E>
struct utf32_encode_steps
    : unit_form_encode_steps<E, icv_half_utf32le_encode<>, icv_half_utf32be_encode<>> {};

#endif
