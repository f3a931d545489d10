#ifndef UTF8_UCS4BE_BULK_H
#define UTF8_UCS4BE_BULK_H

// The bulk step of UTF-8 -> UCS-4BE: blocks checked whole (utf8_blocks.h),
// an all-ASCII block widened in vectors, any other one decoded a character
// at a time by arithmetic on a word of its bytes, without a branch on its
// kind.  A block that breaks a rule, and the tail, go through the scalar
// reader, which stops before anything that needs a full turn of the
// engine's loop: an ill-formed or cut sequence, a NUL in a one-shot
// conversion, too little room.  Every well-formed character is plain here:
// UCS-4BE writes every scalar value, U+FEFF, U+FFFE and U+FFFF among them.

#include "conversion_loop.h"
#include "ucs4be_write.h"
#include "utf8_blocks.h"
#include "word_access.h"

#if defined(__SSE2__)
#include "ascii_ucs4be.h"
#endif

#if defined(__SSE2__)
// UTF8_BLOCK ASCII bytes as units.
inline void widen_utf8_block(unsigned char *out, const unsigned char *in) {
#if defined(UTF8_BLOCKS_512)
    for (int k = 0; k < 4; ++k) {
        __m512i w =
            _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * k)));
        _mm512_storeu_si512(out + 64 * k, _mm512_slli_epi32(w, 24));
    }
#elif defined(__AVX2__)
    for (unsigned k = 0; k < UTF8_BLOCK / 8; ++k) {
        __m256i w =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + 8 * k)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32 * k), _mm256_slli_epi32(w, 24));
    }
#else
    for (unsigned k = 0; k < UTF8_BLOCK / 16; ++k)
        widen_ascii16_ucs4be(out + 64 * k,
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * k)));
#endif
}
#endif

// The characters of a checked block whose first bytes are the bits of
// `starts`, decoded to UCS-4BE at `out` (nothing written past the last);
// how many.  Each character's word holds its first byte on top and the
// three after it (read past the block: UTF8_READ bytes from `in` in all).
#if defined(UTF8_BLOCKS_512)
constexpr unsigned UTF8_READ = UTF8_BLOCK + 16;

inline size_t utf8_decode_block(unsigned char *out, const unsigned char *in, uint64_t starts) {
    // Lane j of a group of sixteen: the word of the character at j, from
    // the four dwords of its 128-bit lane onwards.
    const __m512i spread = _mm512_set_epi32(6, 5, 4, 3, 5, 4, 3, 2, 4, 3, 2, 1, 3, 2, 1, 0);
    const __m512i words = _mm512_set4_epi32(0x03040506, 0x02030405, 0x01020304, 0x00010203);
    const __m512i swap = _mm512_set4_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203);
    // By the length less one (the top of lzcnt(~word) - 1; 15 for ASCII).
    const __m512i keep = _mm512_set_epi32(0x7F000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x073F3F3F,
                                          0x0F3F3F00, 0x1F3F0000, 0);
    const __m512i shift = _mm512_set_epi32(18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 12, 0);
    size_t chars = 0;
    for (int g = 0; g < 4; ++g) {
        __mmask16 m = (__mmask16)(starts >> 16 * g);
        __m512i src = _mm512_castsi256_si512(
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 16 * g)));
        __m512i w = _mm512_permutexvar_epi32(spread, src);
        // Bytes j..j+3 of each lane into dword j, first byte on top.
        w = _mm512_shuffle_epi8(w, words);
        __m512i len1 = _mm512_sub_epi32(
            _mm512_lzcnt_epi32(_mm512_ternarylogic_epi32(w, w, w, 0x55)), _mm512_set1_epi32(1));
        __m512i x = _mm512_and_si512(w, _mm512_permutexvar_epi32(len1, keep));
        __m512i c = _mm512_ternarylogic_epi32(
            _mm512_and_si512(_mm512_srli_epi32(x, 6), _mm512_set1_epi32(0x1FC0000)),
            _mm512_and_si512(_mm512_srli_epi32(x, 4), _mm512_set1_epi32(0x3F000)),
            _mm512_and_si512(_mm512_srli_epi32(x, 2), _mm512_set1_epi32(0xFC0)), 0xFE);
        c = _mm512_or_si512(c, _mm512_and_si512(x, _mm512_set1_epi32(0x3F)));
        c = _mm512_srlv_epi32(c, _mm512_permutexvar_epi32(len1, shift));
        c = _mm512_shuffle_epi8(c, swap);
        unsigned k = (unsigned)__builtin_popcount(m);
        _mm512_mask_storeu_epi32(out + 4 * chars, (__mmask16)((1u << k) - 1),
                                 _mm512_maskz_compress_epi32(m, c));
        chars += k;
    }
    return chars;
}
#elif defined(__AVX2__)
constexpr unsigned UTF8_READ = UTF8_BLOCK + 16;

// The lanes of eight to keep, for each mask of eight: their numbers in
// order, then the rest.
struct utf8_compress_table {
    alignas(32) uint32_t lanes[256][8];
    constexpr utf8_compress_table() : lanes{} {
        for (unsigned m = 0; m < 256; ++m) {
            unsigned k = 0;
            for (unsigned j = 0; j < 8; ++j)
                if (m >> j & 1)
                    lanes[m][k++] = j;
            while (k < 8)
                lanes[m][k++] = 0;
        }
    }
};
inline constexpr utf8_compress_table UTF8_COMPRESS{};

inline size_t utf8_decode_block(unsigned char *out, const unsigned char *in, uint64_t starts) {
    // Dword j of each 128-bit lane: bytes j+3, j+2, j+1, j (of its eight).
    const __m256i words = _mm256_setr_epi8(3, 2, 1, 0, 4, 3, 2, 1, 5, 4, 3, 2, 6, 5, 4, 3, 7, 6, 5,
                                           4, 8, 7, 6, 5, 9, 8, 7, 6, 10, 9, 8, 7);
    const __m256i swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3,
                                          2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    const __m256i keep =
        _mm256_setr_epi32(0x7F000000, 0x1F3F0000, 0x0F3F3F00, 0x073F3F3F, 0, 0, 0, 0);
    const __m256i shift = _mm256_setr_epi32(18, 12, 6, 0, 0, 0, 0, 0);
    size_t chars = 0;
    for (unsigned g = 0; g < UTF8_BLOCK / 8; ++g) {
        unsigned m = (unsigned)(starts >> 8 * g) & 0xFF;
        __m256i src = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 8 * g)));
        __m256i w = _mm256_shuffle_epi8(src, words);
        // The length less one, from the first byte (a start: below 0x80 or
        // from 0xC0), as the sum of three masks.
        __m256i high = _mm256_srai_epi32(w, 31);
        __m256i e0 =
            _mm256_and_si256(high, _mm256_cmpgt_epi32(w, _mm256_set1_epi32((int)0xDFFFFFFF)));
        __m256i f0 =
            _mm256_and_si256(high, _mm256_cmpgt_epi32(w, _mm256_set1_epi32((int)0xEFFFFFFF)));
        __m256i len1 = _mm256_sub_epi32(_mm256_sub_epi32(_mm256_setzero_si256(), high),
                                        _mm256_add_epi32(e0, f0));
        __m256i x = _mm256_and_si256(w, _mm256_permutevar8x32_epi32(keep, len1));
        __m256i c = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(x, 6), _mm256_set1_epi32(0x1FC0000)),
                            _mm256_and_si256(_mm256_srli_epi32(x, 4), _mm256_set1_epi32(0x3F000))),
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(x, 2), _mm256_set1_epi32(0xFC0)),
                            _mm256_and_si256(x, _mm256_set1_epi32(0x3F))));
        c = _mm256_srlv_epi32(c, _mm256_permutevar8x32_epi32(shift, len1));
        c = _mm256_shuffle_epi8(c, swap);
        __m256i kept = _mm256_permutevar8x32_epi32(
            c, _mm256_load_si256(reinterpret_cast<const __m256i *>(UTF8_COMPRESS.lanes[m])));
        unsigned k = (unsigned)__builtin_popcount(m);
        // Lanes below k, as the sign bits of a mask.
        __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32((int)k),
                                           _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        _mm256_maskstore_epi32(reinterpret_cast<int *>(out + 4 * chars), lanes, kept);
        chars += k;
    }
    return chars;
}
#elif defined(__SSE2__)
constexpr unsigned UTF8_READ = UTF8_BLOCK + 3;

inline size_t utf8_decode_block(unsigned char *out, const unsigned char *in, uint64_t starts) {
    // The bits to keep and the shift, by the first byte's high four bits.
    static constexpr uint32_t KEEP[16] = {0x7F000000, 0x7F000000, 0x7F000000, 0x7F000000,
                                          0x7F000000, 0x7F000000, 0x7F000000, 0x7F000000,
                                          0,          0,          0,          0,
                                          0x1F3F0000, 0x1F3F0000, 0x0F3F3F00, 0x073F3F3F};
    static constexpr unsigned char SHIFT[16] = {18, 18, 18, 18, 18, 18, 18, 18,
                                                0,  0,  0,  0,  12, 12, 6,  0};
    unsigned char *o = out;
    while (starts != 0) {
        unsigned p = (unsigned)__builtin_ctzll(starts);
        starts &= starts - 1;
        uint32_t w = load_be32(in + p);
        uint32_t x = w & KEEP[w >> 28];
        uint32_t y = (x & 0x00FF00FF) | (x >> 2 & 0x3FC03FC0);
        uint32_t c = (y & 0xFFF) | (y >> 4 & 0x1FFF000);
        store_ucs4be(o, c >> SHIFT[w >> 28]);
        o += 4;
    }
    return (size_t)(o - out) / 4;
}
#endif

// The characters alone (the byte order is the caller's).
inline void utf8_to_ucs4be_span(cursor &c, bool nul_stops) {
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
#if defined(__SSE2__)
    while ((size_t)(end - in) >= UTF8_READ && room >= 4 * UTF8_BLOCK) {
        utf8_block b = utf8_check_block(in, nul_stops);
        if (b.broken)
            break;
        if (b.ascii) {
            widen_utf8_block(out, in);
            in += UTF8_BLOCK;
            out += 4 * UTF8_BLOCK;
            room -= 4 * UTF8_BLOCK;
            continue;
        }
        size_t written = 4 * utf8_decode_block(out, in, b.starts);
        in += b.whole;
        out += written;
        room -= written;
    }
#endif
    // The tail, and a block with a fault in it, one character at a time.
    while (in != end && room >= 4) {
        size_t n = utf8_whole_char(in, (size_t)(end - in), nul_stops);
        if (n == 0)
            break;
        uint32_t w = 0;
        for (size_t k = 0; k < n; ++k)
            w |= (uint32_t)in[k] << (24 - 8 * k);
        store_ucs4be(out, utf8_decode_word(w, (unsigned)n));
        in += n;
        out += 4;
        room -= 4;
    }
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out = out;
    c.out_left = room;
}

inline void utf8_to_ucs4be_bulk(generic_state *st, cursor &c) {
    unsigned char *start = c.out;
    // A one-shot conversion stops at a NUL (or drops it): that is a turn's.
    utf8_to_ucs4be_span(c, st->via_iconvstr != 0);
    if (c.out != start) {
        settle_ucs4be_target(st);
        st->saved_bytes_len = 0;
    }
}

#endif
