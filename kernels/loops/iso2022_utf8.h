#ifndef ISO2022_UTF8_H
#define ISO2022_UTF8_H

// ISO-2022-KR to UTF-8: iso2022kr_utf8_fast.h, with iso2022kr_decode_bulk.h
// where its blocks do not go, over a table of the UTF-8 forms of EUC-KR's
// dense index.

#include "loop_common.h"
#include "iso2022kr.h"
#include "iso2022kr_decode_bulk.h"
#include "iso2022kr_utf8_fast.h"
#include "iso2022kr_utf8_target.h"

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
        iso2022kr_to_utf8_bulk<ISO2022KR_UTF8_FORMS>(st, c);
    }
};

} // namespace

#endif
