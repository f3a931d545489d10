#ifndef UTF8_COPY_BULK_H
#define UTF8_COPY_BULK_H

// The bulk step of UTF-8 -> UTF-8: well-formed characters copied as they
// stand (each the shortest form of a scalar value, U+FEFF, U+FFFE and
// U+FFFF among them), sixteen ASCII bytes at a time where a block holds
// nothing else.  It stops before anything that needs a full turn: an
// ill-formed or cut sequence, NUL, too little room.

#include <string.h>

#include "ascii_ucs4be.h"
#include "conversion_loop.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The length of the well-formed character at `p`, or 0.
inline size_t utf8_whole_char(const unsigned char *p, size_t left) {
    unsigned b = p[0];
    size_t n;
    unsigned lo = 0x80, hi = 0xBF; // the second byte's range
    if (b < 0x80)
        return b != 0;
    if (b < 0xC2)
        return 0;
    if (b < 0xE0) {
        n = 2;
    } else if (b < 0xF0) {
        n = 3;
        lo = b == 0xE0 ? 0xA0 : 0x80;
        hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b < 0xF5) {
        n = 4;
        lo = b == 0xF0 ? 0x90 : 0x80;
        hi = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (left < n || p[1] < lo || p[1] > hi)
        return 0;
    for (size_t k = 2; k < n; ++k)
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    return n;
}

inline void utf8_copy_bulk(generic_state *st, cursor &c) {
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
    while (in != end) {
#if defined(__SSE2__)
        if (end - in >= 16 && room >= 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
            if (_mm_movemask_epi8(v) == 0 && !has_nul16(v)) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
                in += 16;
                out += 16;
                room -= 16;
                continue;
            }
        }
#endif
        size_t n = utf8_whole_char(in, (size_t)(end - in));
        if (n == 0 || n > room)
            break;
        memcpy(out, in, n);
        in += n;
        out += n;
        room -= n;
    }
    if (out != c.out)
        st->saved_bytes_len = 0;
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out = out;
    c.out_left = room;
}

#endif
