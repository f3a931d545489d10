#ifndef UTF8_BLOCKS_H
#define UTF8_BLOCKS_H

// Blocks of UTF-8 checked whole with vector compares, for the bulk steps
// that read UTF-8 (to UCS-4BE, to UTF-8): a block that begins at a
// character is well-formed up to its last character that ends inside it
// when no byte breaks one of these rules, each a compare of a byte with the
// one, two or three before it (zero before the block):
//
//   - a byte is a continuation byte exactly where a lead before it asks for
//     one (C0-FF one byte back, E0-FF two, F0-FF three);
//   - C0, C1 and F5-FF lead nothing;
//   - after E0 the next byte is A0-BF, after ED 80-9F, after F0 90-BF,
//     after F4 80-8F (no overlong form, surrogate, code above U+10FFFF).
//
// A character cut by the block's end breaks no rule inside it; the block
// then ends before that character's lead.  Blocks that break a rule are
// left to the scalar reader, which stops exactly where the engine's reader
// would find the fault.  The level's object (pair_bulk.cpp) compiles this
// with its own options: 64-byte blocks, in one vector with AVX-512, in two
// with AVX2, in four with SSE2.

#include <stddef.h>
#include <stdint.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__AVX512F__) && defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the undefined operand inside its AVX-512 intrinsics for an
// uninitialised value wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif

// What one block of UTF-8 holds.
struct utf8_block {
    uint64_t starts; // bit i: in[i] begins a character the block holds whole
    bool ascii;      // every byte below 0x80
    bool broken;     // a rule broken (or a NUL, when a NUL stops the step)
    unsigned whole;  // bytes up to the end of its last character within the block
};

// A lead in the last three bytes of a checked block whose character runs
// past it: the block then ends before it, and its bit leaves `starts`.  In
// arithmetic: blocks of prose are cut about half the time, and no branch
// would predict that.
inline void utf8_cut_at_end(utf8_block *b, const unsigned char *in, unsigned size) {
    const unsigned char *e = in + size;
    unsigned cut = ((e[-1] + 0x40u) | (e[-2] + 0x20u) | (e[-3] + 0x10u)) >> 8;
    unsigned last = 63 - (unsigned)__builtin_clzll(b->starts | 1); // none in a broken block
    b->whole = size - cut * (size - last);
    b->starts ^= (uint64_t)cut << last;
}

// The length of the well-formed character at `p`, or 0 (ill-formed, cut by
// the end of the input, or a NUL where `nul_stops`).
inline size_t utf8_whole_char(const unsigned char *p, size_t left, bool nul_stops) {
    unsigned b = p[0];
    size_t n;
    unsigned lo = 0x80, hi = 0xBF; // the second byte's range
    if (b < 0x80)
        return b != 0 || !nul_stops;
    if (b < 0xC2)
        return 0;
    if (b < 0xE0) {
        n = 2;
    } else if (b < 0xF0) {
        n = 3;
        lo = b == 0xE0 ? 0xA0 : 0x80;
        hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b < 0xF5) {
        n = 4;
        lo = b == 0xF0 ? 0x90 : 0x80;
        hi = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (left < n || p[1] < lo || p[1] > hi)
        return 0;
    for (size_t k = 2; k < n; ++k)
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    return n;
}

// The code of a well-formed character whose first byte is the top byte of
// `w` (its bytes in reading order), of `n` bytes.  Shifts and masks, not
// PEXT, which some CPUs with AVX2 run in microcode.
inline uint32_t utf8_decode_word(uint32_t w, unsigned n) {
    static constexpr uint32_t KEEP[5] = {0, 0x7F000000, 0x1F3F0000, 0x0F3F3F00, 0x073F3F3F};
    uint32_t x = w & KEEP[n];
    // Bytes paired into 12 bits (13 for the first), then the pairs joined.
    uint32_t y = (x & 0x00FF00FF) | (x >> 2 & 0x3FC03FC0);
    uint32_t c = (y & 0xFFF) | (y >> 4 & 0x1FFF000);
    return c >> (24 - 6 * n);
}

// The UTF-8 form of a scalar value, its first byte in the low 8 bits, and
// its length.
inline uint32_t utf8_form(uint32_t c, unsigned *len) {
    static constexpr uint32_t LEAD[5] = {0, 0, 0x40, 0x60, 0x70};
    unsigned n = 1 + (c >= 0x80) + (c >= 0x800) + (c >= 0x10000);
    uint32_t f =
        (c >> 18) | (c >> 12 & 0x3F) << 8 | (c >> 6 & 0x3F) << 16 | (c & 0x3F) << 24 | 0x80808080u;
    f = (f >> (32 - 8 * n)) | LEAD[n];
    *len = n;
    // A mask, not a choice the compiler would make a branch of (ASCII and
    // other characters alternate in prose).
    uint32_t ascii = (uint32_t)0 - (n == 1);
    return (c & ascii) | (f & ~ascii);
}

// Bytes of the character a first byte begins (1 for a continuation byte,
// which a checked block never starts a character with).
inline unsigned utf8_lead_len(unsigned b) { return 1 + (b >= 0xC0) + (b >= 0xE0) + (b >= 0xF0); }

#if defined(__AVX512BW__) && defined(__AVX512CD__)
#define UTF8_BLOCKS_512 1
constexpr unsigned UTF8_BLOCK = 64;

// The bytes k places earlier, zero before the block.
template <int K> inline __m512i utf8_earlier(__m512i v) {
    __m512i lanes_up = _mm512_alignr_epi64(v, _mm512_setzero_si512(), 6);
    return _mm512_alignr_epi8(v, lanes_up, 16 - K);
}

inline utf8_block utf8_check_block(const unsigned char *in, bool nul_stops) {
    __m512i v = _mm512_loadu_si512(in);
    utf8_block b;
    uint64_t high = _mm512_movepi8_mask(v);
    b.ascii = high == 0;
    uint64_t cont = _mm512_cmplt_epi8_mask(v, _mm512_set1_epi8((char)0xC0));
    b.starts = ~cont;
    uint64_t nul = nul_stops ? _mm512_testn_epi8_mask(v, v) : 0;
    if (b.ascii) {
        b.broken = nul != 0;
        b.whole = UTF8_BLOCK;
        return b;
    }
    __m512i p1 = utf8_earlier<1>(v), p2 = utf8_earlier<2>(v), p3 = utf8_earlier<3>(v);
    uint64_t must = _mm512_cmpge_epu8_mask(p1, _mm512_set1_epi8((char)0xC0)) |
                    _mm512_cmpge_epu8_mask(p2, _mm512_set1_epi8((char)0xE0)) |
                    _mm512_cmpge_epu8_mask(p3, _mm512_set1_epi8((char)0xF0));
    uint64_t bad = (must ^ cont) | nul;
    bad |= _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8((char)0xF5));
    bad |= _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, _mm512_set1_epi8((char)0xFE)),
                                  _mm512_set1_epi8((char)0xC0));
    bad |= _mm512_cmpeq_epi8_mask(p1, _mm512_set1_epi8((char)0xE0)) &
           _mm512_cmplt_epu8_mask(v, _mm512_set1_epi8((char)0xA0));
    bad |= _mm512_cmpeq_epi8_mask(p1, _mm512_set1_epi8((char)0xED)) &
           _mm512_cmpgt_epu8_mask(v, _mm512_set1_epi8((char)0x9F));
    bad |= _mm512_cmpeq_epi8_mask(p1, _mm512_set1_epi8((char)0xF0)) &
           _mm512_cmplt_epu8_mask(v, _mm512_set1_epi8((char)0x90));
    bad |= _mm512_cmpeq_epi8_mask(p1, _mm512_set1_epi8((char)0xF4)) &
           _mm512_cmpgt_epu8_mask(v, _mm512_set1_epi8((char)0x8F));
    b.broken = bad != 0;
    // A lead in the last three bytes whose character runs past the block.
    utf8_cut_at_end(&b, in, UTF8_BLOCK);
    return b;
}

#elif defined(__AVX2__)
constexpr unsigned UTF8_BLOCK = 64;

// The bytes k places earlier, `before` the 32 bytes in front of `v`.
template <int K> inline __m256i utf8_earlier(__m256i v, __m256i before) {
    __m256i shifted_lanes = _mm256_permute2x128_si256(before, v, 0x21);
    return _mm256_alignr_epi8(v, shifted_lanes, 16 - K);
}

// Unsigned a >= b, as a byte mask.
inline __m256i utf8_ge(__m256i a, __m256i b) { return _mm256_cmpeq_epi8(_mm256_max_epu8(a, b), a); }

// The rules broken in the half `v`, `before` the half in front of it.
inline __m256i utf8_half_broken(__m256i v, __m256i before, __m256i cont) {
    __m256i p1 = utf8_earlier<1>(v, before), p2 = utf8_earlier<2>(v, before),
            p3 = utf8_earlier<3>(v, before);
    __m256i must = _mm256_or_si256(_mm256_or_si256(utf8_ge(p1, _mm256_set1_epi8((char)0xC0)),
                                                   utf8_ge(p2, _mm256_set1_epi8((char)0xE0))),
                                   utf8_ge(p3, _mm256_set1_epi8((char)0xF0)));
    __m256i bad = _mm256_xor_si256(must, cont);
    bad = _mm256_or_si256(bad, utf8_ge(v, _mm256_set1_epi8((char)0xF5)));
    bad = _mm256_or_si256(bad, _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8((char)0xFE)),
                                                 _mm256_set1_epi8((char)0xC0)));
    // The second byte's ranges, with v a continuation byte (signed -128..-65).
    auto after = [&](int lead, int below, int above) {
        __m256i is = _mm256_cmpeq_epi8(p1, _mm256_set1_epi8((char)lead));
        __m256i out = below ? _mm256_cmpgt_epi8(_mm256_set1_epi8((char)below), v)
                            : _mm256_cmpgt_epi8(v, _mm256_set1_epi8((char)above));
        return _mm256_and_si256(is, out);
    };
    bad = _mm256_or_si256(bad, after(0xE0, 0xA0, 0));
    bad = _mm256_or_si256(bad, after(0xED, 0, 0x9F));
    bad = _mm256_or_si256(bad, after(0xF0, 0x90, 0));
    bad = _mm256_or_si256(bad, after(0xF4, 0, 0x8F));
    return bad;
}

inline utf8_block utf8_check_block(const unsigned char *in, bool nul_stops) {
    const __m256i zero = _mm256_setzero_si256(), c0 = _mm256_set1_epi8((char)0xC0);
    __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
    __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 32));
    utf8_block b;
    b.ascii = _mm256_movemask_epi8(_mm256_or_si256(v0, v1)) == 0;
    __m256i cont0 = _mm256_cmpgt_epi8(c0, v0), cont1 = _mm256_cmpgt_epi8(c0, v1);
    b.starts = ~((uint64_t)(uint32_t)_mm256_movemask_epi8(cont0) |
                 (uint64_t)(uint32_t)_mm256_movemask_epi8(cont1) << 32);
    __m256i bad = nul_stops
                      ? _mm256_or_si256(_mm256_cmpeq_epi8(v0, zero), _mm256_cmpeq_epi8(v1, zero))
                      : zero;
    if (b.ascii) {
        b.broken = !_mm256_testz_si256(bad, bad);
        b.whole = UTF8_BLOCK;
        return b;
    }
    bad = _mm256_or_si256(bad, utf8_half_broken(v0, zero, cont0));
    bad = _mm256_or_si256(bad, utf8_half_broken(v1, v0, cont1));
    b.broken = !_mm256_testz_si256(bad, bad);
    utf8_cut_at_end(&b, in, UTF8_BLOCK);
    return b;
}

#elif defined(__SSE2__)
constexpr unsigned UTF8_BLOCK = 64;

// The bytes k places earlier across the two halves, zero before the block.
template <int K> inline __m128i utf8_earlier(__m128i v, __m128i before) {
    return _mm_or_si128(_mm_slli_si128(v, K), _mm_srli_si128(before, 16 - K));
}

inline __m128i utf8_ge(__m128i a, __m128i b) { return _mm_cmpeq_epi8(_mm_max_epu8(a, b), a); }

// The bytes k places before the group of sixteen at `at`, the g-th of the
// block (zero before the block): read again from memory past the first.
template <int K> inline __m128i utf8_back(const unsigned char *at, unsigned g, __m128i v) {
    if (g == 0)
        return _mm_slli_si128(v, K);
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at - K));
}

// The rules broken in the half `v`, `before` the half in front of it.
inline __m128i utf8_half_broken(__m128i v, __m128i before, __m128i cont) {
    __m128i p1 = utf8_earlier<1>(v, before), p2 = utf8_earlier<2>(v, before),
            p3 = utf8_earlier<3>(v, before);
    __m128i must = _mm_or_si128(_mm_or_si128(utf8_ge(p1, _mm_set1_epi8((char)0xC0)),
                                             utf8_ge(p2, _mm_set1_epi8((char)0xE0))),
                                utf8_ge(p3, _mm_set1_epi8((char)0xF0)));
    __m128i bad = _mm_xor_si128(must, cont);
    bad = _mm_or_si128(bad, utf8_ge(v, _mm_set1_epi8((char)0xF5)));
    bad = _mm_or_si128(bad, _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8((char)0xFE)),
                                           _mm_set1_epi8((char)0xC0)));
    auto after = [&](int lead, int below, int above) {
        __m128i is = _mm_cmpeq_epi8(p1, _mm_set1_epi8((char)lead));
        __m128i out = below ? _mm_cmplt_epi8(v, _mm_set1_epi8((char)below))
                            : _mm_cmpgt_epi8(v, _mm_set1_epi8((char)above));
        return _mm_and_si128(is, out);
    };
    bad = _mm_or_si128(bad, after(0xE0, 0xA0, 0));
    bad = _mm_or_si128(bad, after(0xED, 0, 0x9F));
    bad = _mm_or_si128(bad, after(0xF0, 0x90, 0));
    bad = _mm_or_si128(bad, after(0xF4, 0, 0x8F));
    return bad;
}

inline utf8_block utf8_check_block(const unsigned char *in, bool nul_stops) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k)
        v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * k));
    utf8_block b;
    b.ascii =
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]))) == 0;
    const __m128i c0 = _mm_set1_epi8((char)0xC0), zero = _mm_setzero_si128();
    __m128i cont[4], bad = zero;
    uint64_t continuation = 0;
    for (int k = 0; k < 4; ++k) {
        cont[k] = _mm_cmplt_epi8(v[k], c0);
        continuation |= (uint64_t)(uint32_t)_mm_movemask_epi8(cont[k]) << 16 * k;
        if (nul_stops)
            bad = _mm_or_si128(bad, _mm_cmpeq_epi8(v[k], zero));
    }
    b.starts = ~continuation;
    if (b.ascii) {
        b.broken = _mm_movemask_epi8(bad) != 0;
        b.whole = UTF8_BLOCK;
        return b;
    }
    for (int k = 0; k < 4; ++k)
        bad = _mm_or_si128(bad, utf8_half_broken(v[k], k ? v[k - 1] : zero, cont[k]));
    b.broken = _mm_movemask_epi8(bad) != 0;
    utf8_cut_at_end(&b, in, UTF8_BLOCK);
    return b;
}
#endif

#endif
