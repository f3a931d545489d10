#ifndef UTF16_HALF_STEPS_H
#define UTF16_HALF_STEPS_H

// The halves of UTF-16LE, UTF-16BE and UTF-16 for the composed loops
// (composed_steps.h), over the objects of utf16_half_kernels.h: one per
// byte order and direction.  UTF-16 reads in the order its byte-order word
// settled and writes little-endian; until a turn has read the first unit
// (and taken a mark) or written the first character (after its mark), its
// halves leave everything to the turns.

#include "half_steps.h"
#include "unit_form_steps.h"

ICV_HALF_STEPS(icv_half_utf16le_decode)
ICV_HALF_STEPS(icv_half_utf16be_decode)
ICV_HALF_STEPS(icv_half_utf16le_encode)
ICV_HALF_STEPS(icv_half_utf16be_encode)

template <class E>
struct utf16_decode_steps
    : unit_form_decode_steps<E, 16, icv_half_utf16le_decode<>, icv_half_utf16be_decode<>> {};

template <class E>
struct utf16_encode_steps
    : unit_form_encode_steps<E, icv_half_utf16le_encode<>, icv_half_utf16be_encode<>> {};

#endif
