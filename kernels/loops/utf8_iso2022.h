#ifndef UTF8_ISO2022_H
#define UTF8_ISO2022_H

// UTF-8 to ISO-2022-KR: utf8_iso2022kr_bulk.h, after the AVX2 kernel in the
// builds that have it (utf8_iso2022kr_avx2.h).

#include "loop_common.h"
#include "utf8_iso2022kr_avx2.h"
#include "utf8_iso2022kr_bulk.h"

namespace {

template <class From, class To> struct family_ops : plain_ops<From, To> {
    static void bulk(generic_state *st, cursor &c) {
#if defined(__AVX2__)
        utf8_to_iso2022kr_avx2(st, c);
#endif
        utf8_to_iso2022kr_bulk(st, c);
    }
};

} // namespace

#endif
