#ifndef UCS4BE_ISO2022KR_BULK_H
#define UCS4BE_ISO2022KR_BULK_H

// The bulk step from UCS-4 (big-endian units, from UCS-4BE input or from a
// composed loop's block on the stack) to ISO-2022-KR: each unit looked up in
// the dense index of iso2022kr_write_index.h and written with the shift it
// needs (iso2022kr_write_bulk.h), sixteen ASCII units at a time where a
// block holds nothing else.  It stops before anything that needs a full
// turn: a unit without a plain form (SO, SI, ESC, byte-order marks,
// illegal units, characters EUC-KR lacks, a U+0000 that ends a one-shot
// conversion), the first pair before the designator is out, too little
// room.  In the builds for x86-64-v3 and above the span runs the AVX2
// kernel (ucs4be_iso2022kr_avx2.h) first.

#include "ascii_ucs4be.h"
#include "conversion_loop.h"
#include "iso2022kr.h"
#include "iso2022kr_write_bulk.h"
#include "iso2022kr_write_index.h"
#include "output_window.h"
#include "ucs4be_iso2022kr_avx2.h"
#include "word_access.h"

inline constexpr size_t ISO2022KR_BLOCK_UNITS = 16;

template <bool Designated> void ucs4be_to_iso2022kr_run(generic_state *st, cursor &c) {
    iso2022kr_shift &state = iso2022kr_target_shift(st);
    iso2022kr_run run{state.shifted};
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
    const bool nul_plain = !st->via_iconvstr;
    output_window<64> window;
    static_assert(3 * ISO2022KR_BLOCK_UNITS <= output_window<64>::usable());

    while ((size_t)(end - in) >= 4 * ISO2022KR_BLOCK_UNITS && room >= sizeof window.saved) {
#if defined(__SSE2__)
        __m128i bytes;
        if (pack_ascii16_ucs4be(in, &bytes) && iso2022kr_run::plain_ascii16(bytes, nul_plain)) {
            unsigned char *o = run.put_ascii16(out, bytes);
            room -= (size_t)(o - out);
            out = o;
            in += 4 * ISO2022KR_BLOCK_UNITS;
            continue;
        }
#endif
        window.save(out);
        unsigned char *o = out;
        size_t k = 0;
        for (; k < ISO2022KR_BLOCK_UNITS; ++k) {
            uint32_t code = load_be32(in + 4 * k);
            uint32_t value = ISO2022KR_WRITE_INDEX.lookup(code);
            if (!iso2022kr_run::plain<Designated>(value, code, nul_plain))
                break;
            o = run.put(o, value);
        }
        window.restore(o);
        in += 4 * k;
        room -= (size_t)(o - out);
        out = o;
        if (k != ISO2022KR_BLOCK_UNITS)
            goto done;
    }
    // The tail, one unit at a time, each written exactly.
    while (end - in >= 4) {
        uint32_t code = load_be32(in);
        uint32_t value = ISO2022KR_WRITE_INDEX.lookup(code);
        if (!iso2022kr_run::plain<Designated>(value, code, nul_plain) || run.need(value) > room)
            break;
        unsigned char *o = run.put_exact(out, value);
        room -= (size_t)(o - out);
        out = o;
        in += 4;
    }
done:
    state.shifted = run.shifted;
    if (out != c.out)
        st->saved_bytes_len = 0;
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out = out;
    c.out_left = room;
}

inline void ucs4be_to_iso2022kr_span(generic_state *st, cursor &c) {
#if defined(__AVX2__)
    ucs4be_to_iso2022kr_avx2(st, c);
#endif
    if (iso2022kr_target_shift(st).designated)
        ucs4be_to_iso2022kr_run<true>(st, c);
    else
        ucs4be_to_iso2022kr_run<false>(st, c);
}

#endif
