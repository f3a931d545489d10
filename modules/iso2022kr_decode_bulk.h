#ifndef ISO2022KR_DECODE_BULK_H
#define ISO2022KR_DECODE_BULK_H

// The bulk step of the loops from ISO-2022-KR: runs of ASCII while shifted
// out, runs of mapped pairs while shifted in, and the SO and SI between
// them, which in running prose come every few characters (SO before each
// Korean word, SI before the space after it), so that leaving them to full
// turns would cost a turn every four bytes or so.  SO and SI are taken
// exactly as a turn takes them: a turn reads nothing else that changes the
// shift state, checkpoints the state before it reads, and fails only on a
// character, which changes no state; so after a run of units the state is
// where the last of them left it and the checkpoint is the state that unit
// was read in, which is what the step leaves behind.  Everything else stops
// the step in front of it for a turn: the designator and any other ESC,
// NUL, bytes from 0x80, whatever is not a pair while shifted in (a line end
// included), a pair without a value, a pair cut by the end of the input,
// too little room.
//
// A Target writes characters: `pair(out, room, key)` the pair of bytes
// keyed big-endian (through ISO2022KR_READ_INDEX or a table made from it),
// returning the bytes written or 0 when the pair has no value or does not
// fit; `ascii(out, byte)` and, with SSE2, `ascii16(out, v)` one and sixteen
// ASCII bytes of ASCII_OUT bytes each.

#include <stddef.h>

#include "conversion_loop.h"
#include "iso2022kr.h"
#include "word_access.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The bytes that stand for themselves in the unshifted state.
struct iso2022kr_plain_ascii_t {
    bool plain[256];
};
constexpr iso2022kr_plain_ascii_t make_iso2022kr_plain_ascii() {
    iso2022kr_plain_ascii_t t{};
    for (unsigned b = 1; b < 0x80; ++b)
        t.plain[b] = b != ISO2022KR_SO && b != ISO2022KR_SI && b != ISO2022KR_DESIGNATOR[0];
    return t;
}
inline constexpr iso2022kr_plain_ascii_t ISO2022KR_PLAIN_ASCII = make_iso2022kr_plain_ascii();

template <class Target> void iso2022kr_decode_bulk(generic_state *st, cursor &c) {
    iso2022kr_udata &u = *static_cast<iso2022kr_udata *>(st->from_enc_udata);
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
    bool shifted = u.now.shifted;
    bool read_in = shifted; // the state the last unit taken was read in

    for (;;) {
        const unsigned char *run = in;
        if (shifted) {
            while (end - in >= 2) {
                size_t n = Target::pair(out, room, load_be16(in));
                if (n == 0)
                    break;
                in += 2;
                out += n;
                room -= n;
            }
        } else {
#if defined(__SSE2__)
            while (end - in >= 16 && room >= 16 * Target::ASCII_OUT) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
                __m128i bad = _mm_or_si128(
                    _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()),
                                 _mm_cmpeq_epi8(v, _mm_set1_epi8((char)ISO2022KR_DESIGNATOR[0]))),
                    // SO and SI are the bytes that are 0x0E with the low bit off
                    _mm_cmpeq_epi8(_mm_andnot_si128(_mm_set1_epi8(1), v),
                                   _mm_set1_epi8((char)ISO2022KR_SO)));
                if (_mm_movemask_epi8(_mm_or_si128(bad, v)) != 0)
                    break;
                Target::ascii16(out, v);
                in += 16;
                out += 16 * Target::ASCII_OUT;
                room -= 16 * Target::ASCII_OUT;
            }
#endif
            while (in != end && ISO2022KR_PLAIN_ASCII.plain[*in] && room >= Target::ASCII_OUT) {
                Target::ascii(out, *in);
                ++in;
                out += Target::ASCII_OUT;
                room -= Target::ASCII_OUT;
            }
        }
        if (in != run)
            read_in = shifted;
        // With no room left the engine's loop takes no further turn, not
        // even one that writes nothing.
        if (in == end || room == 0 || (*in != ISO2022KR_SO && *in != ISO2022KR_SI))
            break;
        read_in = shifted;
        shifted = *in == ISO2022KR_SO;
        ++in;
    }

    if (in != c.in) {
        u.saved = u.now;
        u.saved.shifted = read_in;
        u.now.shifted = shifted;
    }
    if (out != c.out)
        st->saved_bytes_len = 0;
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out = out;
    c.out_left = room;
}

#endif
