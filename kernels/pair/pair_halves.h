#ifndef PAIR_HALVES_H
#define PAIR_HALVES_H

// The two halves of a two-byte encoding's bulk steps, for the loops composed
// of a source's and a target's halves (kernels/loops/composed.h): its
// characters to UCS-4 (big-endian units) over its dense index, or with a
// source's own kernels where it has them (ICV_FROM_DECODE_KERNEL_H, a
// header defining ICV_FROM_DECODE_KERNEL), and UCS-4 to its bytes over its
// dense reverse index.  It keeps no state.

#include "pairs_ucs4be_bulk.h"
#include "ucs4be_pairs_bulk.h"
#if defined(ICV_FROM_DECODE_KERNEL_H)
#include ICV_FROM_DECODE_KERNEL_H
#endif

template <class E> struct pair_decode_half {
    struct mark {};
    static mark save(generic_state *) { return {}; }
    static void restore(generic_state *, mark) {}
    static void step(generic_state *st, cursor &c) {
#if defined(ICV_FROM_DECODE_KERNEL_H)
        ICV_FROM_DECODE_KERNEL(st, c);
#else
        pairs_to_ucs4be_span<E::index>(c, st->via_iconvstr != 0);
#endif
    }
};

template <class E> struct pair_encode_half {
    static void step(generic_state *st, cursor &c) {
        ucs4be_to_pairs_span<E::reverse_index>(c, st->via_iconvstr != 0);
    }
};

#endif
