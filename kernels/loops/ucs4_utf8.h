#ifndef UCS4_UTF8_H
#define UCS4_UTF8_H

// UCS-4BE to UTF-8: ucs4be_utf8_bulk.h.

#include <type_traits>

#include "loop_common.h"
#include "ucs4be_utf8_bulk.h"

namespace {

template <class From, class To> struct family_ops : plain_ops<From, To> {
    // The kernel reads UCS-4BE's units, with its reader's rules.
    static_assert(std::is_same_v<From, ::ucs4be_traits>, "a kernel of UCS-4BE to UTF-8 only");
    static void bulk(generic_state *st, cursor &c) { ucs4be_to_utf8_bulk(st, c); }
};

} // namespace

#endif
