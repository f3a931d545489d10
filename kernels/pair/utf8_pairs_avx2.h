#ifndef UTF8_PAIRS_AVX2_H
#define UTF8_PAIRS_AVX2_H

// The AVX2 kernel of the loops from UTF-8 to a two-byte encoding, run before
// the baseline bulk step (utf8_pairs_bulk.h) in the build for x86-64-v3.  A
// window of 64 bytes at a time: its shape is checked in vectors (every lead
// followed by the continuation bytes it promises, no stray continuation
// byte, no byte that begins nothing), so that each character needs no check
// of its own, and only the characters beyond ASCII are walked one by one:
// each is looked up by its bytes in the index keyed by UTF-8 bytes
// (utf8_keyed_index.h, which gives 0 for overlong forms, surrogates and
// codes the target lacks) and written with one 16-bit store, while the
// ASCII bytes in front of it are copied with a vector store.  A character
// that fails (and everything after it) is left where it is, to the baseline
// step, which hands it to a full turn of the engine's loop.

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

// The input bytes [from, from + n) to o, n at most 64, with stores that may
// run up to 64 bytes past o + n (and read as far past from + n).
inline void utf8_avx2_copy_gap(unsigned char *o, const unsigned char *from, unsigned n) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(o),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from)));
    if (__builtin_expect(n > 32, 0))
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(o + 32),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + 32)));
}

template <const auto &Index> void utf8_to_pairs_avx2(generic_state *st, cursor &c) {
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
    const bool stop_at_nul = st->via_iconvstr != 0;
    // A window writes at most 64 bytes, and its copies run up to 64 past
    // them; the bytes after its last character are put back from here.
    alignas(32) unsigned char saved[128];
    // Characters that begin before byte 62 end inside the window.
    constexpr uint64_t INSIDE = (1ull << 62) - 1;

    // The copies read up to 96 bytes from the window's start.
    while (end - in >= 96 && room >= sizeof saved) {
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
        // 0x80-0xBF are the bytes below 0xC0 as signed bytes.
        const __m256i c0 = _mm256_set1_epi8((char)0xC0);
        uint64_t cont = utf8_avx2_mask64(_mm256_cmpgt_epi8(c0, v0), _mm256_cmpgt_epi8(c0, v1));
        uint64_t lead2 = utf8_avx2_mask64(utf8_avx2_lead2(v0), utf8_avx2_lead2(v1));
        uint64_t lead3 = utf8_avx2_mask64(utf8_avx2_lead3(v0), utf8_avx2_lead3(v1));
        uint64_t wide = lead2 | lead3;
        // Where a turn must look: a byte that begins nothing here (0xC0,
        // 0xC1, 0xF0-0xFF), a lead short of its continuation bytes, a
        // continuation byte no lead claims, a NUL ending a one-shot call.
        uint64_t bad = (high & ~cont & ~wide) | (lead2 & ~(cont >> 1)) |
                       (lead3 & ~(cont >> 1 & cont >> 2)) | (cont & ~(wide << 1) & ~(lead3 << 2)) |
                       nul;
        uint64_t starts = ~cont;
        bool failed = (bad & INSIDE) != 0;
        // The first bad byte, or else the first character (or stray
        // continuation byte) the window leaves to the next one: at 62, 63
        // or 64.
        unsigned stop = failed ? (unsigned)_tzcnt_u64(bad)
                               : 62 + (unsigned)_tzcnt_u64((starts | bad) >> 62 | 4);
        wide = _bzhi_u64(wide, stop);
        memcpy(saved, out, sizeof saved);
        unsigned char *o = out;
        unsigned cur = 0; // the input is written up to here
        while (wide != 0) {
            unsigned pos = (unsigned)_tzcnt_u64(wide);
            wide = _blsr_u64(wide);
            utf8_avx2_copy_gap(o, in + cur, pos - cur);
            o += pos - cur;
            uint32_t w = load_be32(in + pos);
            unsigned lead = w >> 24;
            uint32_t bytes = Index.lookup(w >> UTF8_LEADS.shift[lead]);
            if (bytes == 0) {
                stop = cur = pos;
                failed = true;
                break;
            }
            store_le16(o, bytes);
            o += bytes_in_order_len(bytes);
            cur = pos + UTF8_LEADS.len[lead];
        }
        utf8_avx2_copy_gap(o, in + cur, stop - cur);
        o += stop - cur;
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
