#ifndef UTF8_ISO2022KR_BULK_H
#define UTF8_ISO2022KR_BULK_H

// The bulk step from UTF-8 to ISO-2022-KR: finds the characters of a
// 64-byte block by its starts (as utf8_pairs_bulk.h does), looks each up by
// its bytes in an index keyed by UTF-8 bytes made from
// iso2022kr_write_index.h's values, and writes it with the shift it needs
// (iso2022kr_write_bulk.h); sixteen ASCII bytes at a time where a block
// begins with nothing else.  It stops before anything that needs a full
// turn: an ill-formed or cut sequence, a character without a plain form
// (SO, SI, ESC, one EUC-KR lacks, a NUL that ends a one-shot conversion),
// the first pair before the designator is out, too little room.

#include "conversion_loop.h"
#include "iso2022kr.h"
#include "iso2022kr_write_bulk.h"
#include "iso2022kr_write_index.h"
#include "output_window.h"
#include "utf8_keyed_index.h"
#include "utf8_iso2022kr_index.h"
#include "utf8_pairs_bulk.h"
#include "word_access.h"

template <bool Designated> void utf8_to_iso2022kr_run(generic_state *st, cursor &c) {
    iso2022kr_shift &state = iso2022kr_target_shift(st);
    iso2022kr_run run{state.shifted};
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
    const bool nul_plain = !st->via_iconvstr;
    constexpr int BLOCK_CHARS = 16;
    output_window<64> window;
    static_assert(3 * BLOCK_CHARS <= output_window<64>::usable());

#if defined(__SSE2__)
    // Sixteen characters of at most three bytes, and the start after them,
    // lie in the 64 bytes whose starts are known.
    while (end - in >= 64 && room >= sizeof window.saved) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        if (iso2022kr_run::plain_ascii16(first, nul_plain)) {
            unsigned char *o = run.put_ascii16(out, first);
            room -= (size_t)(o - out);
            out = o;
            in += 16;
            continue;
        }
        uint64_t starts = utf8_block_starts(in, first);
        if ((starts & 1) == 0)
            break; // a stray continuation byte: a turn's
        window.save(out);
        unsigned char *o = out;
        unsigned cur = 0;
        for (int k = 0; k < BLOCK_CHARS; ++k) {
            starts &= starts - 1;
            unsigned next = (unsigned)__builtin_ctzll(starts | 1ull << 63);
            uint32_t w = load_be32(in + cur);
            unsigned lead = w >> 24;
            uint32_t value = UTF8_ISO2022KR_INDEX.lookup(w >> UTF8_LEADS.shift[lead]);
            bool plain =
                next - cur == UTF8_LEADS.len[lead] && iso2022kr_run::plain<Designated>(value);
            if (__builtin_expect(!plain, 0) && nul_plain && lead == 0 && next - cur == 1) {
                plain = true; // a NUL, whose word looked up no value
                value = 0;
            }
            if (!plain) {
                window.restore(o);
                room -= (size_t)(o - out);
                out = o;
                in += cur;
                goto done;
            }
            o = run.put(o, value);
            cur = next;
        }
        window.restore(o);
        room -= (size_t)(o - out);
        out = o;
        in += cur;
    }
#endif
    // The tail, one character at a time, each written exactly.
    while (in != end) {
        size_t used = 1;
        uint32_t value = utf8_char_bytes(UTF8_ISO2022KR_INDEX, in, (size_t)(end - in), &used);
        if (!iso2022kr_run::plain<Designated>(value, in[0], nul_plain) || run.need(value) > room)
            break;
        unsigned char *o = run.put_exact(out, value);
        room -= (size_t)(o - out);
        out = o;
        in += used;
    }
#if defined(__SSE2__)
done:
#endif
    state.shifted = run.shifted;
    if (out != c.out)
        st->saved_bytes_len = 0;
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out = out;
    c.out_left = room;
}

inline void utf8_to_iso2022kr_bulk(generic_state *st, cursor &c) {
    if (iso2022kr_target_shift(st).designated)
        utf8_to_iso2022kr_run<true>(st, c);
    else
        utf8_to_iso2022kr_run<false>(st, c);
}

#endif
