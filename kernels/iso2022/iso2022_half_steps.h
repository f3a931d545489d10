#ifndef ISO2022_HALF_STEPS_H
#define ISO2022_HALF_STEPS_H

// ISO-2022-KR's halves (iso2022_halves.h) as objects of their own for the
// composed loops (composed_steps.h), over the objects of
// iso2022_half_kernels.h.  The decoding half's shift state is saved and
// put back here, by the loop; the steps change it.

#include "half_steps.h"
#include "iso2022kr.h"

ICV_HALF_STEPS(icv_half_iso2022kr_decode)
ICV_HALF_STEPS(icv_half_iso2022kr_encode)

template <class E> struct iso2022_decode_steps {
    using mark = iso2022kr_udata;
    static mark save(generic_state *st) { return *static_cast<iso2022kr_udata *>(st->from_enc_udata); }
    static void restore(generic_state *st, const mark &m) {
        *static_cast<iso2022kr_udata *>(st->from_enc_udata) = m;
    }
    static void step(generic_state *st, cursor &c) { icv_half_iso2022kr_decode<>::step(st, c); }
    // The engine's loop checkpoints a stateful source before every read;
    // without the general machinery that falls to the read.
    static int read(generic_state *st, const unsigned char *in, size_t left, uint32_t *inc) {
        save_iso2022kr_udata(st->from_enc_udata);
        return read_iso2022kr_char(st, in, left, inc);
    }
};

template <class E> struct iso2022_encode_steps : icv_half_iso2022kr_encode<> {};

#endif
