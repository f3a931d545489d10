#ifndef UTF8_UTF8_H
#define UTF8_UTF8_H

// UTF-8 to UTF-8: utf8_copy_bulk.h.

#include "loop_common.h"
#include "utf8_copy_bulk.h"

namespace {

template <class From, class To> struct family_ops : plain_ops<From, To> {
    static void bulk(generic_state *st, cursor &c) { utf8_copy_bulk(st, c); }
};

} // namespace

#endif
