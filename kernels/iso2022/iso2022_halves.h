#ifndef ISO2022_HALVES_H
#define ISO2022_HALVES_H

// The two halves of ISO-2022-KR's bulk steps, for the loops composed of a
// source's and a target's halves (kernels/loops/composed.h): its characters
// to UCS-4 (big-endian units), and UCS-4 to its bytes, each with the shift
// state of its side of the handle.

#include "iso2022kr.h"
#include "iso2022kr_decode_bulk.h"
#include "iso2022kr_ucs4be_target.h"
#include "ucs4be_iso2022kr_bulk.h"

template <class E> struct iso2022_decode_half {
    using mark = iso2022kr_udata;
    static mark save(generic_state *st) { return *static_cast<iso2022kr_udata *>(st->from_enc_udata); }
    static void restore(generic_state *st, const mark &m) {
        *static_cast<iso2022kr_udata *>(st->from_enc_udata) = m;
    }
    static void step(generic_state *st, cursor &c) {
        iso2022kr_decode_bulk<iso2022kr_ucs4be_target>(st, c);
    }
    // The engine's loop checkpoints a stateful source before every read;
    // without the general machinery that falls to the read.
    static int read(generic_state *st, const unsigned char *in, size_t left, uint32_t *inc) {
        save_iso2022kr_udata(st->from_enc_udata);
        return read_iso2022kr_char(st, in, left, inc);
    }
};

template <class E> struct iso2022_encode_half {
    static void step(generic_state *st, cursor &c) { ucs4be_to_iso2022kr_span(st, c); }
};

#endif
