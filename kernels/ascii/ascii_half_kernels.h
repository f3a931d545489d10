#ifndef ASCII_HALF_KERNELS_H
#define ASCII_HALF_KERNELS_H

// ASCII's halves, one per object (modules/half_step.cpp): bytes to UCS-4
// units (ICV_HALF_DECODE 1) and back, sixteen a step
// (ascii_ucs4be.h).  Decoding stops before a byte from 0x80 (illegal) and a
// NUL in a one-shot conversion; encoding before a code from U+0080 (a
// character ASCII lacks).

#include "ascii_ucs4be.h"
#include "ucs4be_write.h"
#include "word_access.h"

#if ICV_HALF_DECODE
inline void half_kernel(generic_state *st, cursor &c) {
    const bool nul_stops = st->via_iconvstr != 0;
    const unsigned char *in = c.in;
    size_t n = std::min(c.in_left, c.out_left / 4);
    const unsigned char *const end = in + n;
    unsigned char *out = c.out;
#if defined(__SSE2__)
    while (end - in >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        if (_mm_movemask_epi8(v) != 0 || (nul_stops && has_nul16(v)))
            break;
        widen_ascii16_ucs4be(out, v);
        in += 16;
        out += 64;
    }
#endif
    for (; in < end; ++in, out += 4) {
        if (*in >= 0x80 || (*in == 0 && nul_stops))
            break;
        store_ucs4be(out, *in);
    }
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out_left -= (size_t)(out - c.out);
    c.out = out;
}
#else
inline void half_kernel(generic_state *, cursor &c) {
    const unsigned char *in = c.in;
    size_t n = std::min(c.in_left / 4, c.out_left);
    const unsigned char *const end = in + 4 * n;
    unsigned char *out = c.out;
#if defined(__SSE2__)
    __m128i bytes;
    while (end - in >= 64 && pack_ascii16_ucs4be(in, &bytes)) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
        in += 64;
        out += 16;
    }
#endif
    for (; in < end; in += 4, ++out) {
        uint32_t u = load_be32(in);
        if (u >= 0x80)
            break;
        *out = (unsigned char)u;
    }
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out_left -= (size_t)(out - c.out);
    c.out = out;
}
#endif

#endif
