#ifndef UCS4_PAIR_H
#define UCS4_PAIR_H

// UCS-4BE to two-byte encodings: ucs4be_pairs_bulk.h over the target's dense
// reverse index.

#include "loop_common.h"
#include "ucs4be_pairs_bulk.h"

namespace {

template <class From, class To> struct family_ops : plain_ops<From, To> {
    static void bulk(generic_state *st, cursor &c) {
        ucs4be_to_pairs_bulk<To::reverse_index>(st, c);
    }
};

} // namespace

#endif
