#ifndef UCS4_HALF_KERNELS_H
#define UCS4_HALF_KERNELS_H

// UCS-4BE's halves, one per object (modules/half_step.cpp).  Its units are
// the block's own, so decoding (ICV_HALF_DECODE 1) checks them and copies
// them: it stops before what its reader refuses or drops (a surrogate,
// U+FFFE, U+FFFF, above 0x7FFFFFFF; U+FEFF, which it drops anywhere) and a
// NUL in a one-shot conversion; encoding copies every code.  Each settles
// its side's byte-order word as a turn's read or write would.

#include "ucs4be_write.h"
#include "ucs_common.h"
#include "unit_vectors.h"
#include "word_access.h"

#if ICV_HALF_DECODE
inline bool ucs4be_plain_read(uint32_t u, bool nul_stops) {
    return !(u > 0x7FFFFFFF || (u >> 11) == 0x1B || u == 0xFEFF || (u | 1) == 0xFFFF ||
             (u == 0 && nul_stops));
}

#if defined(__SSE2__)
inline __m128i ucs4be_refused(__m128i u, bool nul_stops) {
    const __m128i zero = _mm_setzero_si128();
    __m128i stop = _mm_cmplt_epi32(u, zero);
    stop = _mm_or_si128(stop, _mm_cmpeq_epi32(_mm_srli_epi32(u, 11), _mm_set1_epi32(0x1B)));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi32(u, _mm_set1_epi32(0xFEFF)));
    stop = _mm_or_si128(
        stop, _mm_cmpeq_epi32(_mm_or_si128(u, _mm_set1_epi32(1)), _mm_set1_epi32(0xFFFF)));
    if (nul_stops)
        stop = _mm_or_si128(stop, _mm_cmpeq_epi32(u, zero));
    return stop;
}
#endif

inline void half_kernel(generic_state *st, cursor &c) {
    if (c.in_left < 4)
        return;
    if (ucs_unsettled(st->from_enc_udata))
        set_endianness(static_cast<uint32_t *>(st->from_enc_udata), c.in);
    const bool nul_stops = st->via_iconvstr != 0;
    const unsigned char *in = c.in;
    size_t units = std::min(c.in_left, c.out_left) / 4;
    const unsigned char *const end = in + 4 * units;
    unsigned char *out = c.out;
#if defined(__SSE2__)
    while (end - in >= 32) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16));
        __m128i ua = swap_bytes32(a), ub = swap_bytes32(b);
        __m128i stop = _mm_or_si128(ucs4be_refused(ua, nul_stops), ucs4be_refused(ub, nul_stops));
        if (_mm_movemask_epi8(stop) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), a);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), b);
        in += 32;
        out += 32;
    }
#endif
    for (; in < end && ucs4be_plain_read(load_be32(in), nul_stops); in += 4, out += 4)
        memcpy(out, in, 4);
    size_t done = (size_t)(in - c.in);
    c.in = in;
    c.in_left -= done;
    c.out = out;
    c.out_left -= done;
}
#else
inline void half_kernel(generic_state *st, cursor &c) {
    size_t done = std::min(c.in_left, c.out_left) / 4 * 4;
    if (done == 0)
        return;
    settle_ucs4be_target(st);
    memcpy(c.out, c.in, done);
    c.in += done;
    c.in_left -= done;
    c.out += done;
    c.out_left -= done;
}
#endif

#endif
