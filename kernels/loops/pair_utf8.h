#ifndef PAIR_UTF8_H
#define PAIR_UTF8_H

// Two-byte encodings to UTF-8: pairs_utf8_bulk.h over a table of the UTF-8
// forms of the source's dense index, made at compile time.

#include "loop_common.h"
#include "pairs_utf8_bulk.h"
#include "utf8_forms.h"

namespace {

template <class From, class To> struct family_ops : plain_ops<From, To> {
    static void bulk(generic_state *st, cursor &c) {
        pairs_to_utf8_bulk<UTF8_FORMS_OF<From::index>>(st, c);
    }
};

} // namespace

#endif
