#ifndef UTF8_UCS4_H
#define UTF8_UCS4_H

// UTF-8 to UCS-4BE: utf8_ucs4be_bulk.h.

#include <type_traits>

#include "loop_common.h"
#include "utf8_ucs4be_bulk.h"

namespace {

template <class From, class To> struct family_ops : plain_ops<From, To> {
    // The kernel writes UCS-4BE's units and settles its byte-order word.
    static_assert(std::is_same_v<To, ::ucs4be_traits>, "a kernel of UTF-8 to UCS-4BE only");
    static void bulk(generic_state *st, cursor &c) { utf8_to_ucs4be_bulk(st, c); }
};

} // namespace

#endif
