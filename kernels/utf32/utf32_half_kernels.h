#ifndef UTF32_HALF_KERNELS_H
#define UTF32_HALF_KERNELS_H

// The halves of UTF-32LE and UTF-32BE (ICV_HALF_BIG 0 or 1), one per
// object (modules/half_step.cpp): units to UCS-4 units (ICV_HALF_DECODE 1)
// and back, eight a step where all are scalar values, one at a time
// elsewhere.  Decoding stops before a unit no form carries (a surrogate,
// above U+10FFFF), a unit cut by the end of the input, a NUL in a one-shot
// conversion; encoding before a code no form carries, or too little room.

#include "ucs4be_write.h"
#include "unit_vectors.h"
#include "word_access.h"

constexpr bool HALF_BIG = ICV_HALF_BIG != 0;
constexpr size_t UTF32_VECTOR = 8;

// The units of one side, with their checks: `from_big` the order they are
// read in, `to_big` the one they are written in.
template <bool FromBig, bool ToBig>
inline void utf32_units(cursor &c, bool nul_stops) {
    const unsigned char *in = c.in;
    size_t units = std::min(c.in_left, c.out_left) / 4;
    const unsigned char *const end = in + 4 * units;
    unsigned char *out = c.out;
    for (;;) {
#if defined(__SSE2__)
        while ((size_t)(end - in) >= 4 * UTF32_VECTOR) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16));
            __m128i ua = FromBig ? swap_bytes32(a) : a, ub = FromBig ? swap_bytes32(b) : b;
            __m128i stop = _mm_or_si128(not_scalar32(ua), not_scalar32(ub));
            if (nul_stops)
                stop = _mm_or_si128(stop, _mm_or_si128(_mm_cmpeq_epi32(ua, _mm_setzero_si128()),
                                                       _mm_cmpeq_epi32(ub, _mm_setzero_si128())));
            if (_mm_movemask_epi8(stop) != 0)
                break;
            if (FromBig != ToBig) {
                a = swap_bytes32(a);
                b = swap_bytes32(b);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), a);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), b);
            in += 4 * UTF32_VECTOR;
            out += 4 * UTF32_VECTOR;
        }
#endif
        const unsigned char *const scalar_end =
            (size_t)(end - in) > 4 * UTF32_VECTOR ? in + 4 * UTF32_VECTOR : end;
        bool stopped = false;
        for (; in < scalar_end; in += 4, out += 4) {
            uint32_t u = load_unit32<FromBig>(in);
            if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF) || (u == 0 && nul_stops)) {
                stopped = true;
                break;
            }
            store_unit32<ToBig>(out, u);
        }
        if (stopped || in >= end)
            break;
    }
    size_t done = (size_t)(in - c.in);
    c.in = in;
    c.in_left -= done;
    c.out = out;
    c.out_left -= done;
}

#if ICV_HALF_DECODE
inline void half_kernel(generic_state *st, cursor &c) {
    utf32_units<HALF_BIG, true>(c, st->via_iconvstr != 0);
}
#else
inline void half_kernel(generic_state *, cursor &c) { utf32_units<true, HALF_BIG>(c, false); }
#endif

#endif
