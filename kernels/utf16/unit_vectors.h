#ifndef UNIT_VECTORS_H
#define UNIT_VECTORS_H

// Code units of 16 and 32 bits in a given byte order, one at a time and
// (SSE2) a vector at a time, for the halves of the UTF-16 and UTF-32 forms.

#include <stdint.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

template <bool Big> inline uint32_t load_unit16(const unsigned char *p) {
    uint16_t u;
    memcpy(&u, p, 2);
    if (Big == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__))
        u = __builtin_bswap16(u);
    return u;
}

template <bool Big> inline void store_unit16(unsigned char *p, uint32_t code) {
    uint16_t u = (uint16_t)code;
    if (Big == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__))
        u = __builtin_bswap16(u);
    memcpy(p, &u, 2);
}

template <bool Big> inline uint32_t load_unit32(const unsigned char *p) {
    uint32_t u;
    memcpy(&u, p, 4);
    if (Big == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__))
        u = __builtin_bswap32(u);
    return u;
}

template <bool Big> inline void store_unit32(unsigned char *p, uint32_t u) {
    if (Big == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__))
        u = __builtin_bswap32(u);
    memcpy(p, &u, 4);
}

#if defined(__SSE2__)
// The bytes of each 16-bit lane swapped.
inline __m128i swap_bytes16(__m128i v) {
#if defined(__SSSE3__)
    return _mm_shuffle_epi8(v, _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
#else
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
#endif
}

// The bytes of each 32-bit lane reversed.
inline __m128i swap_bytes32(__m128i v) {
#if defined(__SSSE3__)
    return _mm_shuffle_epi8(v, _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
#else
    return swap_bytes16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1));
#endif
}

// Whether a lane of 32-bit codes is no scalar value: above U+10FFFF (from
// 0x80000000 too) or a surrogate.
inline __m128i not_scalar32(__m128i u) {
    __m128i bad = _mm_or_si128(_mm_cmpgt_epi32(u, _mm_set1_epi32(0x10FFFF)),
                               _mm_cmplt_epi32(u, _mm_setzero_si128()));
    return _mm_or_si128(bad, _mm_cmpeq_epi32(_mm_srli_epi32(u, 11), _mm_set1_epi32(0x1B)));
}
#endif

#endif
