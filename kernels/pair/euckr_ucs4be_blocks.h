#ifndef EUCKR_UCS4BE_BLOCKS_H
#define EUCKR_UCS4BE_BLOCKS_H

// The bulk step over 32-byte blocks, for the kernel files to compile at
// their own CPU level.  Everything here has internal linkage: a function
// with external linkage compiled at two levels would leave the linker free
// to pick the copy that the older CPU cannot run.  For the same reason the
// kernels do not call the inline helpers of the encoding headers.
//
// The high-bit mask of a block that starts at a character boundary tells
// where every character begins (pairs alternate from the start of each run
// of high bytes, since a pair cannot straddle an ASCII byte); all-ASCII
// blocks are widened in vectors, and every character's value comes from one
// load in the dense index, which gives 0 for anything a turn must handle.

#include <stdint.h>
#include <string.h>

#include "ascii_ucs4be.h"
#include "euckr_index.h"
#include "euckr_ucs4be_bulk.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// The index entry of the character that begins with b0 b1 (any b1 after an
// ASCII b0).
inline uint32_t index_value(unsigned b0, unsigned b1) { return EUCKR_INDEX.ucs[b0 << 8 | b1]; }

inline void store_be32(unsigned char *out, uint32_t code) {
#if __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
    code = __builtin_bswap32(code);
#endif
    memcpy(out, &code, 4);
}

// (Swapped as a 32-bit word: a 16-bit MOVBE or rotation writes half a
// register, which the next use then waits to merge.)
inline uint32_t load_be16(const unsigned char *in) {
    uint16_t half;
    memcpy(&half, in, 2);
    uint32_t word = half;
#if __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
    word = __builtin_bswap32(word) >> 16;
#endif
    return word;
}

inline uint32_t load_be32(const unsigned char *in) {
    uint32_t word;
    memcpy(&word, in, 4);
#if __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
    word = __builtin_bswap32(word);
#endif
    return word;
}

// Where the bulk step stops, in front of a character that needs a turn.
inline bool stop_at(bulk_span &s, const unsigned char *in, unsigned char *out, size_t room) {
    s.in = in;
    s.out = out;
    s.room = room;
    return false;
}

// The characters that begin in the bytes `block_bits` of a block that
// start at a character boundary, from the mask of its high bytes (bits
// outside block_bits clear): every ASCII byte, and in each run of high bytes
// every other one from the run's start, since a pair cannot straddle an
// ASCII byte.  *leads gets the high bytes among them.
inline uint64_t character_starts(uint64_t high, uint64_t block_bits, uint64_t *leads) {
    const uint64_t even = 0x5555555555555555u, odd = ~even;
    uint64_t run_starts = high & ~(high << 1);
    // Adding a run's start bit clears the whole run: that picks out the
    // runs that start at an even position.
    uint64_t even_runs = high & ~(high + (run_starts & even));
    *leads = (even_runs & even) | (high & ~even_runs & odd);
    return (~high & block_bits) | *leads;
}

// One character at a time, while input and room remain and s.in is short of
// `limit`.  False when a character needs a turn (or the input is used up).
inline bool convert_chars(bulk_span &s, const unsigned char *limit) {
    const unsigned char *in = s.in;
    unsigned char *out = s.out;
    size_t room = s.room;
    bool go_on = false;
    while (in != s.end && room >= 4) {
        if (in >= limit) {
            go_on = true;
            break;
        }
        uint32_t b0 = in[0], u = b0;
        if (b0 < 0x80) {
            if (b0 == 0 && s.stop_at_nul)
                break;
            in += 1;
        } else {
            if (s.end - in < 2 || (u = index_value(b0, in[1])) == 0)
                break;
            in += 2;
        }
        store_be32(out, u);
        out += 4;
        room -= 4;
    }
    s.in = in;
    s.out = out;
    s.room = room;
    return go_on;
}

#if defined(__SSE2__)
// 32 ASCII bytes become 128 output bytes.
inline void widen_ascii32(const unsigned char *in, unsigned char *out) {
#if defined(__AVX2__)
    for (int k = 0; k < 4; ++k) {
        __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + 8 * k));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32 * k),
                            _mm256_slli_epi32(_mm256_cvtepu8_epi32(v), 24));
    }
#else
    for (int half = 0; half < 2; ++half)
        widen_ascii16_ucs4be(out + 64 * half,
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * half)));
#endif
}

// The high-bit mask of 32 bytes, and whether one of them is a NUL.
inline uint32_t high_mask32(const unsigned char *in, bool *has_nul) {
#if defined(__AVX2__)
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
    *has_nul = _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())) != 0;
    return (uint32_t)_mm256_movemask_epi8(v);
#else
    __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
    __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16));
    const __m128i zero = _mm_setzero_si128();
    *has_nul = (_mm_movemask_epi8(_mm_cmpeq_epi8(v0, zero)) |
                _mm_movemask_epi8(_mm_cmpeq_epi8(v1, zero))) != 0;
    return (uint32_t)_mm_movemask_epi8(v0) | (uint32_t)_mm_movemask_epi8(v1) << 16;
#endif
}
#endif

// 32-byte blocks, then single characters.  Returns true when s.in reached
// `limit` (at a character boundary) with work left, false when a character
// needs a turn or input or room ran out.
inline bool convert_blocks(bulk_span &s, const unsigned char *limit) {
#if defined(__SSE2__)
    const unsigned char *in = s.in, *end = s.end;
    unsigned char *out = s.out;
    size_t room = s.room;
    // 33 readable bytes: a pair may begin at the block's last byte.
    while (end - in >= 33 && room >= 128 && in < limit) {
        bool has_nul;
        uint32_t high = high_mask32(in, &has_nul);
        bool nul_stops = has_nul && s.stop_at_nul;
        if (high == 0 && !nul_stops) {
            widen_ascii32(in, out);
            in += 32;
            out += 128;
            room -= 128;
            continue;
        }
        if (high == 0xFFFFFFFFu) {
            // Sixteen pairs at a fixed stride, two keys a load.  (Keys read
            // as 16-bit byte-swapped loads would each wait for the last.)
            for (int k = 0; k < 16; k += 2) {
                uint32_t both = load_be32(in + 2 * k);
                uint32_t u0 = EUCKR_INDEX.ucs[both >> 16];
                if (u0 == 0)
                    return stop_at(s, in + 2 * k, out + 4 * k, room - 4 * (size_t)k);
                store_be32(out + 4 * k, u0);
                uint32_t u1 = EUCKR_INDEX.ucs[both & 0xFFFF];
                if (u1 == 0)
                    return stop_at(s, in + 2 * k + 2, out + 4 * k + 4, room - 4 * (size_t)k - 4);
                store_be32(out + 4 * k + 4, u1);
            }
            in += 32;
            out += 64;
            room -= 64;
            continue;
        }
        uint64_t leads;
        uint64_t starts = character_starts(high, 0xFFFFFFFFu, &leads);
        unsigned char *o = out;
        while (starts) {
            unsigned pos = (unsigned)__builtin_ctzll(starts);
            starts &= starts - 1;
            // The key in one load: two byte loads and their merge cost more.
            uint32_t u = EUCKR_INDEX.ucs[load_be16(in + pos)];
            if (u == 0 && (in[pos] != 0 || s.stop_at_nul))
                return stop_at(s, in + pos, o, room - (size_t)(o - out));
            store_be32(o, u);
            o += 4;
        }
        room -= (size_t)(o - out);
        out = o;
        in += 32 + ((leads >> 31) & 1);
    }
    s.in = in;
    s.out = out;
    s.room = room;
#endif
    return convert_chars(s, limit);
}

} // namespace

#endif
