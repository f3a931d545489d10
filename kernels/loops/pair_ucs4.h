#ifndef PAIR_UCS4_H
#define PAIR_UCS4_H

// Two-byte encodings to UCS-4BE: pairs_ucs4be_bulk.h over the source's dense
// index.

#include "loop_common.h"
#include "pairs_ucs4be_bulk.h"

namespace {

template <class From, class To> struct family_ops : plain_ops<From, To> {
    static void bulk(generic_state *st, cursor &c) { pairs_to_ucs4be_bulk<From::index>(st, c); }
};

} // namespace

#endif
