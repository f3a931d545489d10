#ifndef UTF8_PAIR_H
#define UTF8_PAIR_H

// UTF-8 to two-byte encodings: utf8_pairs_bulk.h over the target's reverse
// mapping keyed by UTF-8 bytes, made at compile time from the same flat
// array as its dense reverse index.

#include "loop_common.h"
#include "utf8_keyed_index.h"
#include "utf8_pairs_avx512.h"
#include "utf8_pairs_avx2.h"
#include "utf8_pairs_bulk.h"

namespace {

#if defined(__AVX512VBMI2__)
// Made here, in the level's own object, unlike the dense indexes: a table
// shared with the other levels' objects measured 2-6 % slower.
template <class E> inline constexpr bmp_gather_table gather = gather_table_of(E::reverse_flat());
#endif

// In the build of the bulk step for AVX-512 (VBMI2), the gathering kernel
// first, over the flat array itself; in the build for x86-64-v3, the AVX2
// kernel.
template <class From, class To> struct family_ops : plain_ops<From, To> {
    static void bulk(generic_state *st, cursor &c) {
#if defined(__AVX512VBMI2__)
        utf8_to_pairs_avx512<gather<To>>(st, c);
#elif defined(__AVX2__)
        utf8_to_pairs_avx2<UTF8_KEYED_OF<To>>(st, c);
#endif
        utf8_to_pairs_bulk<UTF8_KEYED_OF<To>>(st, c);
    }
};

} // namespace

#endif
