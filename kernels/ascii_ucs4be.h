#ifndef ASCII_UCS4BE_H
#define ASCII_UCS4BE_H

// ASCII to and from UCS-4BE sixteen characters at a time, for every kernel
// that meets runs of ASCII: each byte b widened to the unit 00 00 00 b, and
// sixteen units below 0x80 packed back to their bytes.

#if defined(__SSE2__)
#include <emmintrin.h>

// Sixteen bytes (all below 0x80) become sixteen units.
inline void widen_ascii16_ucs4be(unsigned char *out, __m128i v) {
    const __m128i zero = _mm_setzero_si128();
    __m128i lo = _mm_unpacklo_epi8(zero, v), hi = _mm_unpackhi_epi8(zero, v);
    __m128i *o = reinterpret_cast<__m128i *>(out);
    _mm_storeu_si128(o, _mm_unpacklo_epi16(zero, lo));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(zero, lo));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(zero, hi));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(zero, hi));
}

// The sixteen units at `in` as their bytes, when every one is below 0x80.
inline bool pack_ascii16_ucs4be(const unsigned char *in, __m128i *bytes) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k)
        v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * k));
    const __m128i high = _mm_set1_epi32((int)0x80FFFFFFu); // first bytes in memory low
    __m128i above = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k)
        above = _mm_or_si128(above, _mm_and_si128(v[k], high));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128())) != 0xFFFF)
        return false;
    __m128i lo = _mm_packs_epi32(_mm_srli_epi32(v[0], 24), _mm_srli_epi32(v[1], 24));
    __m128i hi = _mm_packs_epi32(_mm_srli_epi32(v[2], 24), _mm_srli_epi32(v[3], 24));
    *bytes = _mm_packus_epi16(lo, hi);
    return true;
}

// Whether one of sixteen bytes is a NUL.
inline bool has_nul16(__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) != 0;
}
#endif

#endif
