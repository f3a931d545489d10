#ifndef UTF8_UCS4BE_BULK_H
#define UTF8_UCS4BE_BULK_H

// The bulk step of UTF-8 -> UCS-4BE: blocks of 64 bytes, an all-ASCII one
// widened in vectors, any other one decoded in vectors without a branch on
// its kinds of character (every byte as if it ended a character) and
// checked in the same pass by utf8_blocks.h's rules.  A block that breaks
// a rule, and the tail, go through the scalar
// reader, which stops before anything that needs a full turn of the
// engine's loop: an ill-formed or cut sequence, a NUL in a one-shot
// conversion, too little room.  Every well-formed character is plain here:
// UCS-4BE writes every scalar value, U+FEFF, U+FFFE and U+FFFF among them.

#include <string.h>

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

#if defined(UTF8_BLOCKS_512)
constexpr unsigned UTF8_READ = UTF8_BLOCK; // the bytes a step reads

// The block check and the decoding in one pass, as at SSE2 below: every
// byte decoded as if it ended a character; the units compressed sixteen
// positions at a time by the ends.
#define UTF8_DECODE_POSITIONS 1

inline bool utf8_plain_ascii_block(const unsigned char *in, bool nul_stops) {
    __m512i v = _mm512_loadu_si512(in);
    if (_mm512_movepi8_mask(v) != 0)
        return false;
    return !nul_stops || _mm512_testn_epi8_mask(v, v) == 0;
}

struct utf8_positions {
    __m512i code[UTF8_BLOCK / 16]; // UCS-4BE, as if each byte ended a character
    uint64_t ends;                 // bit j: byte j ends a character of the block
    size_t chars;
};

template <bool Check>
inline bool utf8_decode_positions(const unsigned char *in, int whole, bool nul_stops,
                                  utf8_positions *p) {
    const __m512i c0 = _mm512_set1_epi8((char)0xC0);
    __m512i v = _mm512_loadu_si512(in);
    __m512i p1 = utf8_earlier<1>(v), p2 = utf8_earlier<2>(v), p3 = utf8_earlier<3>(v);
    __mmask64 m1 = _mm512_cmplt_epi8_mask(v, c0); // continuation bytes
    __mmask64 m2 = _mm512_mask_cmplt_epi8_mask(m1, p1, c0);
    __mmask64 m3 = _mm512_mask_cmplt_epi8_mask(m2, p2, c0);
    __m512i b3 = _mm512_or_si512(
        _mm512_and_si512(v, _mm512_set1_epi8(0x7F)),
        _mm512_maskz_mov_epi8(m1, _mm512_and_si512(_mm512_slli_epi16(p1, 6), c0)));
    __m512i b2 = _mm512_or_si512(
        _mm512_maskz_mov_epi8(m1,
                              _mm512_and_si512(_mm512_srli_epi16(p1, 2), _mm512_set1_epi8(0x0F))),
        _mm512_maskz_mov_epi8(m2, _mm512_and_si512(_mm512_slli_epi16(p2, 4),
                                                  _mm512_set1_epi8((char)0xF0))));
    __m512i b1 = _mm512_maskz_mov_epi8(
        m3, _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi16(p2, 4), _mm512_set1_epi8(0x03)),
                            _mm512_and_si512(_mm512_slli_epi16(p3, 2), _mm512_set1_epi8(0x3C))));
    // Units 00 b1 b2 b3 in 128-bit lanes: lane g of d0 holds positions
    // 16g..16g+3, of d1 the next four, and so on; then the lanes transposed.
    const __m512i zero = _mm512_setzero_si512();
    __m512i lo1 = _mm512_unpacklo_epi8(zero, b1), hi1 = _mm512_unpackhi_epi8(zero, b1);
    __m512i lo23 = _mm512_unpacklo_epi8(b2, b3), hi23 = _mm512_unpackhi_epi8(b2, b3);
    __m512i d0 = _mm512_unpacklo_epi16(lo1, lo23), d1 = _mm512_unpackhi_epi16(lo1, lo23);
    __m512i d2 = _mm512_unpacklo_epi16(hi1, hi23), d3 = _mm512_unpackhi_epi16(hi1, hi23);
    __m512i t0 = _mm512_shuffle_i64x2(d0, d1, 0x44), t1 = _mm512_shuffle_i64x2(d2, d3, 0x44);
    __m512i t2 = _mm512_shuffle_i64x2(d0, d1, 0xEE), t3 = _mm512_shuffle_i64x2(d2, d3, 0xEE);
    p->code[0] = _mm512_shuffle_i64x2(t0, t1, 0x88);
    p->code[1] = _mm512_shuffle_i64x2(t0, t1, 0xDD);
    p->code[2] = _mm512_shuffle_i64x2(t2, t3, 0x88);
    p->code[3] = _mm512_shuffle_i64x2(t2, t3, 0xDD);
    // A byte ends a character when the next one is no continuation byte
    // (the last byte has none), within the block's whole characters.
    uint64_t ends = ((~(uint64_t)m1 >> 1) | (uint64_t)1 << 63) & (~(uint64_t)0 >> (64 - whole));
    p->ends = ends;
    p->chars = (size_t)__builtin_popcountll(ends);
    if (!Check)
        return false;
    uint64_t must = _mm512_cmpge_epu8_mask(p1, c0) |
                    _mm512_cmpge_epu8_mask(p2, _mm512_set1_epi8((char)0xE0)) |
                    _mm512_cmpge_epu8_mask(p3, _mm512_set1_epi8((char)0xF0));
    uint64_t bad = must ^ m1;
    bad |= _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, _mm512_set1_epi8((char)0xFE)), c0);
    __m512i x = _mm512_and_si512(b2, _mm512_set1_epi8((char)0xF8));
    __mmask64 three = m2 & ~m3 & ends;
    bad |= _mm512_mask_testn_epi8_mask(three, x, x) |
           _mm512_mask_cmpeq_epi8_mask(three, x, _mm512_set1_epi8((char)0xD8));
    bad |= _mm512_cmpgt_epu8_mask(b1, _mm512_set1_epi8(0x10));
    bad |= _mm512_mask_testn_epi8_mask(m3 & ends, b1, b1);
    if (nul_stops)
        bad |= _mm512_testn_epi8_mask(v, v);
    return bad != 0;
}

// The units at the ends of characters stored at `out`, sixteen positions a
// step, with masks: nothing past the last is written.  How many.
inline size_t utf8_store_ends(unsigned char *out, const utf8_positions &p) {
    size_t k = 0;
    for (unsigned g = 0; g < UTF8_BLOCK / 16; ++g) {
        __mmask16 m = (__mmask16)(p.ends >> 16 * g);
        unsigned n = (unsigned)__builtin_popcount(m);
        _mm512_mask_storeu_epi32(out + 4 * k, (__mmask16)((1u << n) - 1),
                                 _mm512_maskz_compress_epi32(m, p.code[g]));
        k += n;
    }
    return k;
}
#elif defined(__AVX2__)
constexpr unsigned UTF8_READ = UTF8_BLOCK + 1; // the bytes a step reads, one past the block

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

// The block check and the decoding in one pass, as at SSE2 below: every
// byte decoded as if it ended a character, and the codes at the ends of
// characters compressed eight positions at a time.
#define UTF8_DECODE_POSITIONS 1

inline bool utf8_plain_ascii_block(const unsigned char *in, bool nul_stops) {
    __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
    __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 32));
    if (_mm256_movemask_epi8(_mm256_or_si256(v0, v1)) != 0)
        return false;
    if (!nul_stops)
        return true;
    __m256i least = _mm256_min_epu8(v0, v1);
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(least, _mm256_setzero_si256())) == 0;
}

struct utf8_positions {
    alignas(32) uint32_t code[UTF8_BLOCK]; // UCS-4BE, as if each byte ended a character
    uint64_t ends;                         // bit j: byte j ends a character of the block
    size_t chars;
};

template <bool Check>
inline bool utf8_decode_positions(const unsigned char *in, int whole, bool nul_stops,
                                  utf8_positions *p) {
    const __m256i zero = _mm256_setzero_si256(), c0 = _mm256_set1_epi8((char)0xC0);
    const __m256i wholes = _mm256_set1_epi8((char)whole);
    const __m256i index = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                           16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                           29, 30, 31);
    __m256i bad = zero;
    uint64_t ends = 0;
    for (unsigned h = 0; h < 2; ++h) {
        const unsigned char *at = in + 32 * h;
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
        __m256i p1, p2, p3, next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + 1));
        if (h == 0) {
            p1 = utf8_earlier<1>(v, zero);
            p2 = utf8_earlier<2>(v, zero);
            p3 = utf8_earlier<3>(v, zero);
        } else {
            p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at - 1));
            p2 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at - 2));
            p3 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at - 3));
            // The block's last byte has no next one.
            next = _mm256_and_si256(next, _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, -1, 0xFFFFFF));
        }
        __m256i m1 = _mm256_cmpgt_epi8(c0, v);
        __m256i m2 = _mm256_and_si256(m1, _mm256_cmpgt_epi8(c0, p1));
        __m256i m3 = _mm256_and_si256(m2, _mm256_cmpgt_epi8(c0, p2));
        __m256i b3 = _mm256_or_si256(
            _mm256_and_si256(v, _mm256_set1_epi8(0x7F)),
            _mm256_and_si256(_mm256_slli_epi16(p1, 6), _mm256_and_si256(m1, c0)));
        __m256i b2 = _mm256_or_si256(
            _mm256_and_si256(_mm256_srli_epi16(p1, 2),
                             _mm256_and_si256(m1, _mm256_set1_epi8(0x0F))),
            _mm256_and_si256(_mm256_slli_epi16(p2, 4),
                             _mm256_and_si256(m2, _mm256_set1_epi8((char)0xF0))));
        __m256i b1 = _mm256_and_si256(
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(p2, 4), _mm256_set1_epi8(0x03)),
                            _mm256_and_si256(_mm256_slli_epi16(p3, 2), _mm256_set1_epi8(0x3C))),
            m3);
        // Lanes of 128 bits: positions 0-7 and 16-23 in the low halves.
        __m256i lo1 = _mm256_unpacklo_epi8(zero, b1), hi1 = _mm256_unpackhi_epi8(zero, b1);
        __m256i lo23 = _mm256_unpacklo_epi8(b2, b3), hi23 = _mm256_unpackhi_epi8(b2, b3);
        __m256i d0 = _mm256_unpacklo_epi16(lo1, lo23), d1 = _mm256_unpackhi_epi16(lo1, lo23);
        __m256i d2 = _mm256_unpacklo_epi16(hi1, hi23), d3 = _mm256_unpackhi_epi16(hi1, hi23);
        __m256i *c = reinterpret_cast<__m256i *>(p->code + 32 * h);
        _mm256_store_si256(c, _mm256_permute2x128_si256(d0, d1, 0x20));
        _mm256_store_si256(c + 1, _mm256_permute2x128_si256(d2, d3, 0x20));
        _mm256_store_si256(c + 2, _mm256_permute2x128_si256(d0, d1, 0x31));
        _mm256_store_si256(c + 3, _mm256_permute2x128_si256(d2, d3, 0x31));
        __m256i inside =
            _mm256_cmpgt_epi8(wholes, _mm256_add_epi8(index, _mm256_set1_epi8((char)(32 * h))));
        __m256i end = _mm256_andnot_si256(_mm256_cmpgt_epi8(c0, next), inside);
        ends |= (uint64_t)(uint32_t)_mm256_movemask_epi8(end) << 32 * h;
        if (!Check)
            continue;
        __m256i must =
            _mm256_or_si256(_mm256_or_si256(_mm256_subs_epu8(p1, _mm256_set1_epi8((char)0xBF)),
                                            _mm256_subs_epu8(p2, _mm256_set1_epi8((char)0xDF))),
                            _mm256_subs_epu8(p3, _mm256_set1_epi8((char)0xEF)));
        bad = _mm256_or_si256(bad, _mm256_cmpeq_epi8(_mm256_cmpeq_epi8(must, zero), m1));
        bad = _mm256_or_si256(
            bad, _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8((char)0xFE)), c0));
        __m256i x = _mm256_and_si256(b2, _mm256_set1_epi8((char)0xF8));
        __m256i three = _mm256_and_si256(_mm256_andnot_si256(m3, m2), end);
        __m256i low_or_surrogate = _mm256_or_si256(
            _mm256_cmpeq_epi8(x, zero), _mm256_cmpeq_epi8(x, _mm256_set1_epi8((char)0xD8)));
        bad = _mm256_or_si256(bad, _mm256_and_si256(low_or_surrogate, three));
        bad = _mm256_or_si256(bad, _mm256_subs_epu8(b1, _mm256_set1_epi8(0x10)));
        bad = _mm256_or_si256(
            bad, _mm256_and_si256(_mm256_cmpeq_epi8(b1, zero), _mm256_and_si256(m3, end)));
        if (nul_stops)
            bad = _mm256_or_si256(bad, _mm256_cmpeq_epi8(v, zero));
    }
    p->ends = ends;
    p->chars = (size_t)__builtin_popcountll(ends);
    return Check && !_mm256_testz_si256(bad, bad);
}

// The codes at the ends of characters stored at `out`, eight positions a
// step; a step's store runs up to 32 bytes past its last code, never past
// the block's 64 units, and what the stores overwrote past the last code is
// put back.  How many.
inline size_t utf8_store_ends(unsigned char *out, const utf8_positions &p) {
    const size_t chars = p.chars;
    const size_t past = 4 * chars, kept = past < 4 * UTF8_BLOCK - 32 ? past : 4 * UTF8_BLOCK - 32;
    __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(out + kept));
    size_t k = 0;
    for (unsigned g = 0; g < UTF8_BLOCK / 8; ++g) {
        unsigned m = (unsigned)(p.ends >> 8 * g) & 0xFF;
        __m256i c = _mm256_load_si256(reinterpret_cast<const __m256i *>(p.code + 8 * g));
        c = _mm256_permutevar8x32_epi32(
            c, _mm256_load_si256(reinterpret_cast<const __m256i *>(UTF8_COMPRESS.lanes[m])));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 4 * k), c);
        k += (unsigned)__builtin_popcount(m);
    }
    // Bytes of the saved 32 from `past` on.
    const __m256i index = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                           16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                           29, 30, 31);
    __m256i after = _mm256_cmpgt_epi8(index, _mm256_set1_epi8((char)(past - kept - 1)));
    __m256i now = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(out + kept));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + kept),
                        _mm256_blendv_epi8(now, before, after));
    return chars;
}
#elif defined(__SSE2__)
#define UTF8_DECODE_POSITIONS 1
constexpr unsigned UTF8_READ = UTF8_BLOCK;

// Whether the block at `in` is ASCII (without a NUL, where a NUL stops).
inline bool utf8_plain_ascii_block(const unsigned char *in, bool nul_stops) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k)
        v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * k));
    __m128i all = _mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]));
    if (_mm_movemask_epi8(all) != 0)
        return false;
    if (!nul_stops)
        return true;
    __m128i least = _mm_min_epu8(_mm_min_epu8(v[0], v[1]), _mm_min_epu8(v[2], v[3]));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(least, _mm_setzero_si128())) == 0;
}

// Without a byte shuffle, every byte is decoded as if it ended a character,
// from itself and the three bytes before it: the byte one back counts when
// this one is a continuation byte, two back when that one is too, three
// back when all three are, and the shifts are the same whatever the length.
// Sixteen codes a vector, as their three low bytes.  The codes at the ends
// of characters are then kept by stores at an index that grows at each
// end: no branch on the text.
struct utf8_positions {
    alignas(16) uint32_t code[UTF8_BLOCK + 2]; // UCS-4BE, as if each byte ended a character
    // (the two past the block read by the last pair's store)
    // At an even j: 0 when j ends a character (codes j and j+1 are stored
    // as a pair), else 4 (codes j+1 and j+2).
    alignas(16) unsigned char from[UTF8_BLOCK];
    // At an even j: the characters ending at j and j+1.
    alignas(16) unsigned char ends[UTF8_BLOCK];
    size_t chars;
};

// The codes and ends of the block at `in`, whose whole characters end
// before `whole`; with `Check`, whether it breaks a rule.  The rules that
// the byte before a second byte sets (no overlong form, no surrogate, no
// code above U+10FFFF) are checked on the codes.
template <bool Check>
inline bool utf8_decode_positions(const unsigned char *in, int whole, bool nul_stops,
                                  utf8_positions *p) {
    const __m128i zero = _mm_setzero_si128(), c0 = _mm_set1_epi8((char)0xC0);
    __m128i count = zero, bad = zero;
    const __m128i wholes = _mm_set1_epi8((char)whole);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 4
#endif
    for (unsigned g = 0; g < UTF8_BLOCK / 16; ++g) {
        const unsigned char *at = in + 16 * g;
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        __m128i p1 = utf8_back<1>(at, g, v), p2 = utf8_back<2>(at, g, v),
                p3 = utf8_back<3>(at, g, v);
        __m128i m1 = _mm_cmplt_epi8(v, c0); // continuation bytes
        __m128i m2 = _mm_and_si128(m1, _mm_cmplt_epi8(p1, c0));
        __m128i m3 = _mm_and_si128(m2, _mm_cmplt_epi8(p2, c0));
        // Bits 0-7, 8-15 and 16-21 of each code (the lead's low four bits
        // in 18-21).  16-bit shifts, masked within each byte.
        __m128i b3 = _mm_or_si128(
            _mm_and_si128(v, _mm_set1_epi8(0x7F)),
            _mm_and_si128(_mm_and_si128(_mm_slli_epi16(p1, 6), _mm_set1_epi8((char)0xC0)), m1));
        __m128i b2 = _mm_or_si128(
            _mm_and_si128(_mm_and_si128(_mm_srli_epi16(p1, 2), _mm_set1_epi8(0x0F)), m1),
            _mm_and_si128(_mm_and_si128(_mm_slli_epi16(p2, 4), _mm_set1_epi8((char)0xF0)), m2));
        __m128i b1 = _mm_and_si128(
            _mm_or_si128(_mm_and_si128(_mm_srli_epi16(p2, 4), _mm_set1_epi8(0x03)),
                         _mm_and_si128(_mm_slli_epi16(p3, 2), _mm_set1_epi8(0x3C))),
            m3);
        // Each code in memory order 00 b1 b2 b3: UCS-4BE.
        __m128i lo1 = _mm_unpacklo_epi8(zero, b1), hi1 = _mm_unpackhi_epi8(zero, b1);
        __m128i lo23 = _mm_unpacklo_epi8(b2, b3), hi23 = _mm_unpackhi_epi8(b2, b3);
        __m128i *c = reinterpret_cast<__m128i *>(p->code + 16 * g);
        _mm_store_si128(c, _mm_unpacklo_epi16(lo1, lo23));
        _mm_store_si128(c + 1, _mm_unpackhi_epi16(lo1, lo23));
        _mm_store_si128(c + 2, _mm_unpacklo_epi16(hi1, hi23));
        _mm_store_si128(c + 3, _mm_unpackhi_epi16(hi1, hi23));
        // A byte ends a character when the next one is no continuation
        // byte, within the block's whole characters (the last byte's next
        // is taken as none).
        __m128i next = g + 1 < UTF8_BLOCK / 16
                           ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 1))
                           : _mm_srli_si128(v, 1);
        __m128i inside = _mm_cmplt_epi8(
            _mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                         _mm_set1_epi8((char)(16 * g))),
            wholes);
        __m128i end = _mm_andnot_si128(_mm_cmplt_epi8(next, c0), inside);
        __m128i one = _mm_and_si128(end, _mm_set1_epi8(1));
        count = _mm_add_epi8(count, one);
        _mm_store_si128(reinterpret_cast<__m128i *>(p->ends + 16 * g),
                        _mm_add_epi8(one, _mm_srli_epi16(one, 8)));
        _mm_store_si128(reinterpret_cast<__m128i *>(p->from + 16 * g),
                        _mm_andnot_si128(end, _mm_set1_epi8(4)));
        if (!Check)
            continue;
        // Continuation bytes exactly where a lead calls for them.
        __m128i must = _mm_or_si128(_mm_or_si128(_mm_subs_epu8(p1, _mm_set1_epi8((char)0xBF)),
                                                 _mm_subs_epu8(p2, _mm_set1_epi8((char)0xDF))),
                                    _mm_subs_epu8(p3, _mm_set1_epi8((char)0xEF)));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi8(_mm_cmpeq_epi8(must, zero), m1));
        // C0 and C1 lead nothing.
        bad = _mm_or_si128(bad, _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8((char)0xFE)), c0));
        // Three bytes: 0800-FFFF but D800-DFFF; four: 10000-10FFFF (F5-FF
        // lead to more).
        __m128i x = _mm_and_si128(b2, _mm_set1_epi8((char)0xF8));
        __m128i three = _mm_and_si128(_mm_andnot_si128(m3, m2), end);
        bad = _mm_or_si128(
            bad, _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(x, zero),
                                            _mm_cmpeq_epi8(x, _mm_set1_epi8((char)0xD8))),
                               three));
        bad = _mm_or_si128(bad, _mm_subs_epu8(b1, _mm_set1_epi8(0x10)));
        bad = _mm_or_si128(bad, _mm_and_si128(_mm_cmpeq_epi8(b1, zero), _mm_and_si128(m3, end)));
        if (nul_stops)
            bad = _mm_or_si128(bad, _mm_cmpeq_epi8(v, zero));
    }
    memset(p->code + UTF8_BLOCK, 0, 8);
    count = _mm_sad_epu8(count, zero);
    p->chars = (size_t)_mm_cvtsi128_si32(_mm_add_epi64(count, _mm_unpackhi_epi64(count, count)));
    return Check && _mm_movemask_epi8(_mm_cmpeq_epi8(bad, zero)) != 0xFFFF;
}

// The codes at the ends of characters stored at `out`, two at a time; the
// stores past the last reach two units further at most, never past the
// block's 64 units, and what they overwrote is put back.  How many.
inline size_t utf8_store_ends(unsigned char *out, const utf8_positions &p) {
    const size_t chars = p.chars;
    unsigned char *past = out + 4 * chars;
    unsigned char *kept = chars <= UTF8_BLOCK - 2 ? past : out + 4 * (UTF8_BLOCK - 2);
    uint64_t before;
    memcpy(&before, kept, 8);
    // Read back from memory: the compiler would otherwise keep the arrays
    // in registers and take them apart lane by lane.
    const unsigned char *code = reinterpret_cast<const unsigned char *>(p.code);
    const unsigned char *from = p.from, *ends = p.ends;
    __asm__("" : "+r"(code), "+r"(from), "+r"(ends));
    size_t k = 0;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 32
#endif
    for (unsigned j = 0; j < UTF8_BLOCK; j += 2) {
        memcpy(out + 4 * k, code + 4 * j + from[j], 8);
        k += ends[j];
    }
    unsigned shift = 4 * (unsigned)(past - kept); // 0, 16 or 32: the bytes of `kept` before `past`
    uint64_t put_back = ~(uint64_t)0 << shift << shift, now;
    memcpy(&now, kept, 8);
    now = (before & put_back) | (now & ~put_back);
    memcpy(kept, &now, 8);
    return chars;
}

#endif

#if defined(UTF8_DECODE_POSITIONS)
// The characters of a block checked by utf8_check_block whose first bytes
// are the bits of `starts`, decoded to UCS-4BE at `out`, which has room for
// UTF8_BLOCK units (what lies past the last unit written is left as it
// was); how many.
inline size_t utf8_decode_block(unsigned char *out, const unsigned char *in, uint64_t starts) {
    unsigned last = 63 - (unsigned)__builtin_clzll(starts);
    utf8_positions p;
    utf8_decode_positions<false>(in, (int)(last + utf8_lead_len(in[last])), false, &p);
    return utf8_store_ends(out, p);
}
#endif

// The characters alone (the byte order is the caller's).
inline void utf8_to_ucs4be_span(cursor &c, bool nul_stops) {
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
#if defined(UTF8_DECODE_POSITIONS)
    while ((size_t)(end - in) >= UTF8_READ && room >= 4 * UTF8_BLOCK) {
        if (utf8_plain_ascii_block(in, nul_stops)) {
            widen_utf8_block(out, in);
            in += UTF8_BLOCK;
            out += 4 * UTF8_BLOCK;
            room -= 4 * UTF8_BLOCK;
            continue;
        }
        // A lead in the last three bytes whose character runs past the block
        // (in a block that breaks no rule, one at most).
        int whole = (int)UTF8_BLOCK - (in[UTF8_BLOCK - 1] >= 0xC0) -
                    2 * (in[UTF8_BLOCK - 2] >= 0xE0) - 3 * (in[UTF8_BLOCK - 3] >= 0xF0);
        utf8_positions p;
        if (utf8_decode_positions<true>(in, whole, nul_stops, &p))
            break;
        size_t written = 4 * utf8_store_ends(out, p);
        in += whole;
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
