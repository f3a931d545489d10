#ifndef UTF8_PAIR_H
#define UTF8_PAIR_H

// UTF-8 to two-byte encodings: utf8_pairs_bulk.h over the target's reverse
// mapping keyed by UTF-8 bytes, made at compile time from the same flat
// array as its dense reverse index.

#include "loop_common.h"
#include "loop_cpu_level.h"
#include "utf8_keyed_index.h"
#include "utf8_pairs_avx512.h"
#include "utf8_pairs_bulk.h"

namespace {

template <class E>
inline constexpr unsigned utf8_keyed_count = utf8_keyed_blocks(E::reverse_flat());
template <class E>
inline constexpr utf8_keyed_index<utf8_keyed_count<E>> utf8_keyed =
    fold_utf8_keyed<utf8_keyed_count<E>>(E::reverse_flat());
#if defined(__x86_64__)
template <class E> inline constexpr bmp_gather_table gather = gather_table_of(E::reverse_flat());
#endif

// Chosen once, when the module is loaded.
const int LOOP_LEVEL = loop_level_chosen();

// Where the CPU has AVX-512 (VBMI2), the gathering kernel first, over the
// flat array itself.
template <class From, class To> struct family_ops : plain_ops<From, To> {
    static void bulk(generic_state *st, cursor &c) {
#if defined(__x86_64__)
        if (LOOP_LEVEL >= LOOP_AVX512_VBMI2)
            utf8_to_pairs_avx512<gather<To>>(st, c);
#endif
        utf8_to_pairs_bulk<utf8_keyed<To>>(st, c);
    }
};

} // namespace

#endif
