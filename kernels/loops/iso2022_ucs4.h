#ifndef ISO2022_UCS4_H
#define ISO2022_UCS4_H

// ISO-2022-KR to UCS-4BE: iso2022kr_decode_bulk.h over EUC-KR's dense index.

#include "loop_common.h"
#include "iso2022kr.h"
#include "iso2022kr_decode_bulk.h"
#include "iso2022kr_ucs4be_target.h"
#include "ucs4be_write.h"

namespace {

// The engine's loop checkpoints a stateful source before every read; without
// the general machinery that falls to the read.
struct iso2022kr_source_read {
    static int read(generic_state *st, const unsigned char *in, size_t left, uint32_t *inc) {
        save_iso2022kr_udata(st->from_enc_udata);
        return read_iso2022kr_char(st, in, left, inc);
    }
};

template <class From, class To> struct family_ops : plain_ops<From, To>, iso2022kr_source_read {
    using iso2022kr_source_read::read;
    static void bulk(generic_state *st, cursor &c) {
        unsigned char *start = c.out;
        iso2022kr_decode_bulk<iso2022kr_ucs4be_target>(st, c);
        if (c.out != start)
            settle_ucs4be_target(st);
    }
};

} // namespace

#endif
