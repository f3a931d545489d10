#ifndef UCS4_ISO2022_H
#define UCS4_ISO2022_H

// UCS-4BE to ISO-2022-KR: ucs4be_iso2022kr_bulk.h.

#include "loop_common.h"
#include "ucs4be_iso2022kr_bulk.h"
#include "ucs_common.h"

namespace {

template <class From, class To> struct family_ops : plain_ops<From, To> {
    static void bulk(generic_state *st, cursor &c) {
        if (c.in_left < 4)
            return;
        // The turn's reader settles the source's byte order on every read;
        // the next turn would read what this step stops at.
        if (ucs_unsettled(st->from_enc_udata))
            set_endianness(static_cast<uint32_t *>(st->from_enc_udata), c.in);
        unsigned char *start = c.out;
        ucs4be_to_iso2022kr_span(st, c);
        if (c.out != start)
            st->saved_bytes_len = 0;
    }
};

} // namespace

#endif
