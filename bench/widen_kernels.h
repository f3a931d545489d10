#ifndef BENCH_WIDEN_KERNELS_H
#define BENCH_WIDEN_KERNELS_H

// ASCII bytes to UCS-4BE with no check at all, the best this CPU can do at
// each vector width: the bound a converter's ASCII path is measured against.
// Each returns the bytes written (4 per input byte).

#include <immintrin.h>

// g++ 12 warns about the undefined upper half that its own zero extension
// starts from.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace widen {

inline void one(const unsigned char *in, unsigned char *out) {
    uint32_t be = (uint32_t)*in << 24;
    memcpy(out, &be, 4);
}

inline size_t sse2(const unsigned char *in, size_t n, unsigned char *out) {
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        __m128i lo = _mm_unpacklo_epi8(zero, v), hi = _mm_unpackhi_epi8(zero, v);
        __m128i *o = reinterpret_cast<__m128i *>(out + 4 * i);
        _mm_storeu_si128(o, _mm_unpacklo_epi16(zero, lo));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(zero, lo));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(zero, hi));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(zero, hi));
    }
    for (; i < n; ++i)
        one(in + i, out + 4 * i);
    return 4 * n;
}

__attribute__((target("avx2"))) inline size_t avx2(const unsigned char *in, size_t n,
                                                    unsigned char *out) {
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int k = 0; k < 4; ++k) {
            __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + i + 8 * k));
            __m256i w = _mm256_slli_epi32(_mm256_cvtepu8_epi32(v), 24);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 4 * (i + 8 * k)), w);
        }
    for (; i < n; ++i)
        one(in + i, out + 4 * i);
    return 4 * n;
}

__attribute__((target("avx512f"))) inline __m512i widen16_avx512(const unsigned char *in) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
    return _mm512_slli_epi32(_mm512_cvtepu8_epi32(v), 24);
}

__attribute__((target("avx512f"))) inline size_t avx512(const unsigned char *in, size_t n,
                                                         unsigned char *out) {
    size_t i = 0;
    for (; i + 64 <= n; i += 64)
        for (int k = 0; k < 4; ++k)
            _mm512_storeu_si512(out + 4 * (i + 16 * k), widen16_avx512(in + i + 16 * k));
    for (; i < n; ++i)
        one(in + i, out + 4 * i);
    return 4 * n;
}

// Non-temporal stores, which skip reading the lines they fill: they pay
// when the output is larger than the cache.
__attribute__((target("avx512f"))) inline size_t avx512_stream(const unsigned char *in, size_t n,
                                                                unsigned char *out) {
    size_t i = 0;
    if ((uintptr_t)out % 4 == 0)
        for (; i < n && (uintptr_t)(out + 4 * i) % 64 != 0; ++i)
            one(in + i, out + 4 * i);
    if ((uintptr_t)(out + 4 * i) % 64 == 0) {
        for (; i + 64 <= n; i += 64)
            for (int k = 0; k < 4; ++k)
                _mm512_stream_si512(reinterpret_cast<__m512i *>(out + 4 * (i + 16 * k)),
                                    widen16_avx512(in + i + 16 * k));
        _mm_sfence();
    }
    for (; i < n; ++i)
        one(in + i, out + 4 * i);
    return 4 * n;
}

} // namespace widen

#endif
