#ifndef ISO2022KR_WRITE_BULK_H
#define ISO2022KR_WRITE_BULK_H

// The writing half of the bulk steps of the loops to ISO-2022-KR.  Each
// character comes as its value in iso2022kr_write_index.h (a pair of GL
// bytes above 0xFF, else an ASCII byte) and goes down as
// output_iso2022kr_char writes it once the designator is out: SO before a
// pair in the unshifted state, SI before ASCII in the shifted one, and the
// shift follows the character.  A run keeps the shift in a register and
// hands it back to the handle's state at its end, so the next turn sees
// exactly what turns would have left.  Until the designator has been
// written a pair ends the run: the turn writes the designator with it.

#include <stddef.h>
#include <stdint.h>

#include "generic_iconv.h"
#include "iso2022kr.h"
#include "word_access.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(ISO2022KR_SO + 1 == ISO2022KR_SI, "the control before a character is SI less pair");

inline iso2022kr_shift &iso2022kr_target_shift(generic_state *st) {
    return static_cast<iso2022kr_udata *>(st->to_enc_udata)->now;
}

struct iso2022kr_run {
    bool shifted;

    // Whether a run may write this value: one with a plain form, and a pair
    // only after the designator.
    template <bool Designated> static bool plain(uint32_t value) {
        return value - 1 < (Designated ? 0xFFFFu : 0xFFu);
    }
    // The same for the value of U+0000 (which is 0, as for a code with no
    // plain form): written as a NUL unless it ends a one-shot conversion.
    template <bool Designated>
    static bool plain(uint32_t value, uint32_t code, bool nul_plain) {
        return plain<Designated>(value) || (code == 0 && nul_plain);
    }

    // The bytes a plain value takes in the present shift.
    size_t need(uint32_t value) const {
        bool pair = value > 0xFF;
        return 1 + pair + (pair != shifted);
    }

    // The control (if the shift changes) and the character's bytes, the
    // first in the low 8 bits, and their number.  Arithmetic, no branch:
    // in prose the kind of character changes every few characters.
    uint32_t word(uint32_t value, size_t *len) {
        uint32_t pair = value > 0xFF;
        uint32_t change = pair ^ (uint32_t)shifted;
        uint32_t control = ISO2022KR_SI - pair;
        *len = 1 + pair + change;
        shifted = pair != 0;
        return change ? value << 8 | control : value;
    }

    // Writes a plain value with one four-byte store, which runs up to three
    // bytes past it (output_window.h); returns the end of what it wrote.
    unsigned char *put(unsigned char *o, uint32_t value) {
        size_t len;
        store_le32(o, word(value, &len));
        return o + len;
    }

    // Writes exactly the value's bytes, for which there is room.
    unsigned char *put_exact(unsigned char *o, uint32_t value) {
        size_t len;
        uint32_t w = word(value, &len);
        for (size_t i = 0; i < len; ++i)
            o[i] = (unsigned char)(w >> 8 * i);
        return o + len;
    }

#if defined(__SSE2__)
    // Sixteen bytes that are ASCII other than SO, SI and ESC (and NUL, when
    // it ends a one-shot conversion): the writer copies them after an SI if
    // the output was shifted.
    static bool plain_ascii16(__m128i v, bool nul_plain) {
        __m128i nul = nul_plain ? _mm_setzero_si128() : _mm_cmpeq_epi8(v, _mm_setzero_si128());
        __m128i bad = _mm_or_si128(
            _mm_or_si128(nul, _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)),
                                             _mm_set1_epi8((char)ISO2022KR_SI))),
            _mm_cmpeq_epi8(v, _mm_set1_epi8((char)ISO2022KR_DESIGNATOR[0])));
        return (_mm_movemask_epi8(v) | _mm_movemask_epi8(bad)) == 0;
    }

    // Writes them so (room for 17 bytes); returns the end.
    unsigned char *put_ascii16(unsigned char *o, __m128i v) {
        if (shifted)
            *o++ = ISO2022KR_SI;
        shifted = false;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), v);
        return o + 16;
    }
#endif
};

#endif
