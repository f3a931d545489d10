#ifndef PAIR_HALF_STEPS_H
#define PAIR_HALF_STEPS_H

// The halves of the two-byte encodings (pair_halves.h) as objects of their
// own for the composed loops (composed_steps.h), over the objects of
// pair_half_kernels.h: one per encoding and direction.  They keep no state.

#include "half_steps.h"

ICV_HALF_STEPS(icv_half_euckr_decode)
ICV_HALF_STEPS(icv_half_euckr_encode)
ICV_HALF_STEPS(icv_half_cp949_decode)
ICV_HALF_STEPS(icv_half_cp949_encode)
ICV_HALF_STEPS(icv_half_johab_decode)
ICV_HALF_STEPS(icv_half_johab_encode)

struct euckr_traits;
struct cp949_traits;
struct johab_traits;

template <class E> struct pair_half_objects;
template <> struct pair_half_objects<euckr_traits> {
    using decode = icv_half_euckr_decode<>;
    using encode = icv_half_euckr_encode<>;
};
template <> struct pair_half_objects<cp949_traits> {
    using decode = icv_half_cp949_decode<>;
    using encode = icv_half_cp949_encode<>;
};
template <> struct pair_half_objects<johab_traits> {
    using decode = icv_half_johab_decode<>;
    using encode = icv_half_johab_encode<>;
};

template <class E>
struct pair_decode_steps : stateless_decode_steps<typename pair_half_objects<E>::decode> {};
template <class E> struct pair_encode_steps : pair_half_objects<E>::encode {};

#endif
