#ifndef UTF16_HALF_KERNELS_H
#define UTF16_HALF_KERNELS_H

// The halves of UTF-16LE and UTF-16BE (ICV_HALF_BIG 0 or 1), one per
// object (modules/half_step.cpp): units to UCS-4 units (ICV_HALF_DECODE 1)
// and back.  Eight units a vector where none is a surrogate, one
// character at a time elsewhere.  Decoding stops before what a turn must
// see: an unpaired surrogate, a unit or pair cut by the end of the input, a
// NUL in a one-shot conversion; encoding before a code no form carries
// (a surrogate, above U+10FFFF), or too little room.

#include "ucs4be_write.h"
#include "unit_vectors.h"
#include "word_access.h"

constexpr bool HALF_BIG = ICV_HALF_BIG != 0;

// Units a vector step reads; after a vector with a surrogate or a stop in
// it, the scalar code takes that many units before the vectors again.
constexpr size_t UTF16_VECTOR = 8;

#if ICV_HALF_DECODE
inline void half_kernel(generic_state *st, cursor &c) {
    const bool nul_stops = st->via_iconvstr != 0;
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
    for (;;) {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        while ((size_t)(end - in) >= 2 * UTF16_VECTOR && room >= 4 * UTF16_VECTOR) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
            // Each unit with its high byte first, as UCS-4BE's low half.
            __m128i be = HALF_BIG ? v : swap_bytes16(v);
            __m128i stop = _mm_cmpeq_epi16(_mm_and_si128(be, _mm_set1_epi16((short)0xF8)),
                                           _mm_set1_epi16((short)0xD8));
            if (nul_stops)
                stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, zero));
            if (_mm_movemask_epi8(stop) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi16(zero, be));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpackhi_epi16(zero, be));
            in += 2 * UTF16_VECTOR;
            out += 4 * UTF16_VECTOR;
            room -= 4 * UTF16_VECTOR;
        }
#endif
        const unsigned char *const scalar_end =
            (size_t)(end - in) > 2 * UTF16_VECTOR ? in + 2 * UTF16_VECTOR : end;
        bool stopped = false;
        while (in < scalar_end) {
            if ((size_t)(end - in) < 2 || room < 4) {
                stopped = true;
                break;
            }
            uint32_t u = load_unit16<HALF_BIG>(in);
            size_t n = 2;
            if (u >= 0xD800 && u <= 0xDFFF) {
                uint32_t low = (size_t)(end - in) >= 4 ? load_unit16<HALF_BIG>(in + 2) : 0;
                if (u > 0xDBFF || low < 0xDC00 || low > 0xDFFF) {
                    stopped = true;
                    break;
                }
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                n = 4;
            } else if (u == 0 && nul_stops) {
                stopped = true;
                break;
            }
            store_ucs4be(out, u);
            in += n;
            out += 4;
            room -= 4;
        }
        if (stopped || in >= end)
            break;
    }
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out = out;
    c.out_left = room;
}
#else
inline void half_kernel(generic_state *, cursor &c) {
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + (c.in_left & ~(size_t)3);
    unsigned char *out = c.out;
    size_t room = c.out_left;
    for (;;) {
#if defined(__SSE2__)
        while ((size_t)(end - in) >= 4 * UTF16_VECTOR && room >= 2 * UTF16_VECTOR) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16));
            // In memory 00 00 hi lo for a BMP code: the high halves hold
            // the units high byte first, the low halves nothing.
            __m128i upper = _mm_or_si128(_mm_slli_epi32(a, 16), _mm_slli_epi32(b, 16));
            __m128i be = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
            __m128i stop = _mm_cmpeq_epi16(_mm_and_si128(be, _mm_set1_epi16((short)0xF8)),
                                           _mm_set1_epi16((short)0xD8));
            stop = _mm_or_si128(stop, _mm_xor_si128(_mm_cmpeq_epi32(upper, _mm_setzero_si128()),
                                                    _mm_set1_epi32(-1)));
            if (_mm_movemask_epi8(stop) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), HALF_BIG ? be : swap_bytes16(be));
            in += 4 * UTF16_VECTOR;
            out += 2 * UTF16_VECTOR;
            room -= 2 * UTF16_VECTOR;
        }
#endif
        const unsigned char *const scalar_end =
            (size_t)(end - in) > 4 * UTF16_VECTOR ? in + 4 * UTF16_VECTOR : end;
        bool stopped = false;
        while (in < scalar_end) {
            uint32_t u = load_be32(in);
            if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
                stopped = true;
                break;
            }
            if (u < 0x10000) {
                if (room < 2) {
                    stopped = true;
                    break;
                }
                store_unit16<HALF_BIG>(out, u);
                out += 2;
                room -= 2;
            } else {
                if (room < 4) {
                    stopped = true;
                    break;
                }
                store_unit16<HALF_BIG>(out, 0xD800 + ((u - 0x10000) >> 10));
                store_unit16<HALF_BIG>(out + 2, 0xDC00 + ((u - 0x10000) & 0x3FF));
                out += 4;
                room -= 4;
            }
            in += 4;
        }
        if (stopped || in >= end)
            break;
    }
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out = out;
    c.out_left = room;
}
#endif

#endif
