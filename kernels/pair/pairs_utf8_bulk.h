#ifndef PAIRS_UTF8_BULK_H
#define PAIRS_UTF8_BULK_H

// The bulk step of the loops from a two-byte encoding (EUC-KR, CP949, JOHAB) to
// UTF-8: plain characters are converted through a table of UTF-8 forms
// keyed by the character's two bytes (one load and one store a character,
// no branch on its kind), 32 ASCII bytes at a time where a block holds
// nothing else.  It stops before anything that needs a full turn of the
// engine's loop: a bad or truncated sequence, a pair without a value,
// a NUL that ends a one-shot conversion, too little room.  Any other NUL is
// written as itself, as a turn writes it (the table's 0 for it means no
// character, so it is told apart where the table gives 0).

#include "conversion_loop.h"
#include "output_window.h"
#include "pair_blocks.h"
#include "utf8_forms.h"
#include "word_access.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// U+0000's form: one byte 0.
inline constexpr uint32_t NUL_FORM = 1u << 24;

template <const utf8_form_table &Forms> void pairs_to_utf8_bulk(generic_state *st, cursor &c) {
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
    const bool nul_plain = !st->via_iconvstr;
    output_window<64> window;
    // Sixteen characters a block, whatever their kind, so that the loop over
    // them always ends at the same count: at most 48 bytes of output, and
    // their starts within the first 33 bytes of the 48 whose kinds are known.
    constexpr int BLOCK_CHARS = 16;
    static_assert(3 * BLOCK_CHARS <= output_window<64>::usable());

#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (end - in >= 48 && room >= sizeof window.saved) {
        __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16));
        uint64_t high = (uint32_t)_mm_movemask_epi8(v0) | (uint32_t)_mm_movemask_epi8(v1) << 16;
        if (high == 0 && (nul_plain || (_mm_movemask_epi8(_mm_cmpeq_epi8(v0, zero)) |
                                        _mm_movemask_epi8(_mm_cmpeq_epi8(v1, zero))) == 0)) {
            // 32 ASCII bytes are their own UTF-8.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v0);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), v1);
            in += 32;
            out += 32;
            room -= 32;
            continue;
        }
        high |= (uint64_t)(uint32_t)_mm_movemask_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 32)))
                << 32;
        uint64_t leads;
        uint64_t starts = pair_block_starts(high, &leads);
        window.save(out);
        unsigned char *o = out;
        for (int k = 0; k < BLOCK_CHARS; ++k) {
            unsigned pos = (unsigned)__builtin_ctzll(starts);
            starts &= starts - 1;
            // An ASCII byte keys its row, whatever follows it: every entry of
            // the row holds its form.
            uint32_t form = Forms.form[load_be16(in + pos)];
            if (form == 0 && nul_plain && in[pos] == 0)
                form = NUL_FORM;
            if (form == 0) {
                window.restore(o);
                room -= (size_t)(o - out);
                out = o;
                in += pos;
                goto done;
            }
            store_le32(o, form);
            o += form >> 24;
        }
        window.restore(o);
        room -= (size_t)(o - out);
        out = o;
        in += __builtin_ctzll(starts);
    }
#endif
    // The tail, one character at a time, each written exactly.
    while (in != end) {
        uint32_t key = (uint32_t)in[0] << 8;
        size_t used = 1;
        if (key >= 0x8000) {
            if (end - in < 2)
                break;
            key |= in[1];
            used = 2;
        }
        uint32_t form = Forms.form[key];
        if (form == 0 && nul_plain && key == 0)
            form = NUL_FORM;
        size_t len = form >> 24;
        if (form == 0 || room < len)
            break;
        for (size_t i = 0; i < len; ++i)
            out[i] = (unsigned char)(form >> 8 * i);
        in += used;
        out += len;
        room -= len;
    }
#if defined(__SSE2__)
done:
#endif
    if (out != c.out)
        st->saved_bytes_len = 0;
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out = out;
    c.out_left = room;
}

#endif
