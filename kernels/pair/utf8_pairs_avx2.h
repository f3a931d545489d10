#ifndef UTF8_PAIRS_AVX2_H
#define UTF8_PAIRS_AVX2_H

// The AVX2 kernel of the loops from UTF-8 to a two-byte encoding, run before
// the baseline bulk step (utf8_pairs_bulk.h) in the build for x86-64-v3.  A
// window of 64 bytes at a time: its shape is checked in vectors (every lead
// followed by the continuation bytes it promises, no stray continuation
// byte, no byte that begins nothing), so that no character needs a check
// of its own.  The window is packed into the output less the last byte of
// each three-byte character (shuffles by the mask of the bytes kept, 8
// bytes at a time), which leaves ASCII in place and two bytes for every
// other character; each of those is then looked up by its bytes in the
// index keyed by UTF-8 bytes (utf8_keyed_index.h, which gives 0 for
// overlong forms, surrogates and codes the target lacks) and its pair
// stored over them.  A character that fails, and everything after it, is
// left where it is, to the baseline step, which hands it to a full turn of
// the engine's loop.

#if defined(__AVX2__)

#include <immintrin.h>

#include "conversion_loop.h"
#include "utf8_keyed_index.h"
#include "word_access.h"

// Bit i for each byte i of the 64 bytes in two vectors whose top bit is set.
inline uint64_t utf8_avx2_mask64(__m256i lo, __m256i hi) {
    return (uint64_t)(uint32_t)_mm256_movemask_epi8(lo) |
           (uint64_t)(uint32_t)_mm256_movemask_epi8(hi) << 32;
}

// The bytes of a window that are 0xC2-0xDF (first) and 0xE0-0xEF.
inline __m256i utf8_avx2_lead2(__m256i v) {
    __m256i t = _mm256_sub_epi8(v, _mm256_set1_epi8((char)0xC2));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(0xDF - 0xC2)), t);
}
inline __m256i utf8_avx2_lead3(__m256i v) {
    return _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8((char)0xF0)),
                             _mm256_set1_epi8((char)0xE0));
}

// The shape of a 64-byte window that holds bytes from 0x80 on (`high`),
// `refused` marking bytes a turn must take besides malformed ones.
struct utf8_avx2_shape {
    uint64_t starts; // where a character (or a stray continuation byte) starts
    uint64_t lead3;  // leads of three-byte characters
    uint64_t wide;   // leads of two- and three-byte characters before `stop`
    unsigned stop;   // the first bad byte, or else the first character the
                     // window leaves to the next one: at 62, 63 or 64
    bool failed;     // a bad byte stands where a character begins inside
};
inline utf8_avx2_shape utf8_avx2_shape_of(__m256i v0, __m256i v1, uint64_t high,
                                          uint64_t refused) {
    // Characters that begin before byte 62 end inside the window.
    constexpr uint64_t INSIDE = (1ull << 62) - 1;
    // 0x80-0xBF are the bytes below 0xC0 as signed bytes.
    const __m256i c0 = _mm256_set1_epi8((char)0xC0);
    uint64_t cont = utf8_avx2_mask64(_mm256_cmpgt_epi8(c0, v0), _mm256_cmpgt_epi8(c0, v1));
    uint64_t lead2 = utf8_avx2_mask64(utf8_avx2_lead2(v0), utf8_avx2_lead2(v1));
    uint64_t lead3 = utf8_avx2_mask64(utf8_avx2_lead3(v0), utf8_avx2_lead3(v1));
    uint64_t wide = lead2 | lead3;
    // Where a turn must look: a byte that begins nothing here (0xC0,
    // 0xC1, 0xF0-0xFF), a lead short of its continuation bytes, a
    // continuation byte no lead claims, a refused byte.
    uint64_t bad = (high & ~cont & ~wide) | (lead2 & ~(cont >> 1)) |
                   (lead3 & ~(cont >> 1 & cont >> 2)) | (cont & ~(wide << 1) & ~(lead3 << 2)) |
                   refused;
    utf8_avx2_shape w;
    w.starts = ~cont;
    w.lead3 = lead3;
    w.failed = (bad & INSIDE) != 0;
    w.stop = w.failed ? (unsigned)_tzcnt_u64(bad)
                      : 62 + (unsigned)_tzcnt_u64((w.starts | bad) >> 62 | 4);
    w.wide = _bzhi_u64(wide, w.stop);
    return w;
}

// Shuffles that pack the bytes of an 8-byte group a mask keeps to its low
// end, by the mask.
struct utf8_avx2_pack_table {
    uint64_t shuffle[256];
};
constexpr utf8_avx2_pack_table make_utf8_avx2_pack_table() {
    utf8_avx2_pack_table t{};
    for (unsigned m = 0; m < 256; ++m) {
        uint64_t s = ~(uint64_t)0; // 0xFF: a zero byte
        unsigned k = 0;
        for (unsigned i = 0; i < 8; ++i)
            if (m >> i & 1) {
                s &= ~((uint64_t)0xFF << 8 * k);
                s |= (uint64_t)i << 8 * k;
                ++k;
            }
        t.shuffle[m] = s;
    }
    return t;
}
inline constexpr utf8_avx2_pack_table UTF8_AVX2_PACK = make_utf8_avx2_pack_table();

template <const auto &Index> void utf8_to_pairs_avx2(generic_state *st, cursor &c) {
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
    const bool stop_at_nul = st->via_iconvstr != 0;
    // A window writes inside its first 64 bytes of room; the bytes after its
    // last character are put back from here, with one 64-byte copy.
    alignas(32) unsigned char saved[128];
    // The word read at a window's last character ends by byte 66.
    while (end - in >= 68 && room >= sizeof saved) {
        __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
        __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 32));
        uint64_t high = utf8_avx2_mask64(v0, v1);
        const __m256i zero = _mm256_setzero_si256();
        uint64_t nul = stop_at_nul ? utf8_avx2_mask64(_mm256_cmpeq_epi8(v0, zero),
                                                      _mm256_cmpeq_epi8(v1, zero))
                                   : 0;
        if ((high | nul) == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), v0);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32), v1);
            in += 64;
            out += 64;
            room -= 64;
            continue;
        }
        utf8_avx2_shape w = utf8_avx2_shape_of(v0, v1, high, nul);
        uint64_t lead3 = w.lead3, wide = w.wide;
        bool failed = w.failed;
        unsigned stop = w.stop;
        memcpy(saved, out, sizeof saved);
        // The window less the last byte of every three-byte character, so
        // that each character beyond ASCII keeps two bytes, where its pair
        // goes: packed into the output in groups of 8, independent of the
        // lookups.
        uint64_t dropped = lead3 << 2;
        uint64_t kept = ~dropped;
        unsigned char *o = out;
        for (int g = 0; g < 8; ++g) {
            unsigned m = (unsigned)(kept >> 8 * g) & 0xFF;
            __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + 8 * g));
            __m128i shuffle = _mm_cvtsi64_si128((long long)UTF8_AVX2_PACK.shuffle[m]);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_shuffle_epi8(bytes, shuffle));
            o += __builtin_popcount(m);
        }
        // Each pair over its character's two bytes there.
        while (wide != 0) {
            unsigned pos = (unsigned)_tzcnt_u64(wide);
            wide = _blsr_u64(wide);
            uint32_t w = load_be32(in + pos);
            uint32_t bytes = Index.lookup(w >> UTF8_LEADS.shift[w >> 24]);
            // No value (0), or a single byte (a length this packing does not
            // give): for the baseline step.
            if (bytes < 0x100) {
                stop = pos;
                failed = true;
                break;
            }
            store_le16(out + pos - _mm_popcnt_u64(_bzhi_u64(dropped, pos)), bytes);
        }
        o = out + stop - _mm_popcnt_u64(_bzhi_u64(dropped, stop));
        // Everything past the last character as it was.
        memcpy(o, saved + (o - out), 64);
        room -= (size_t)(o - out);
        out = o;
        in += stop;
        if (failed)
            break;
    }
    if (out != c.out)
        st->saved_bytes_len = 0;
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out = out;
    c.out_left = room;
}

#endif

#endif
