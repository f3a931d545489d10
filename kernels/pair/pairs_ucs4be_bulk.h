#ifndef PAIRS_UCS4BE_BULK_H
#define PAIRS_UCS4BE_BULK_H

// The bulk step of the loops from a two-byte encoding whose leads are high
// bytes and whose trails may be ASCII (CP949, JOHAB) to UCS-4BE: character starts
// come from pair_block_starts, every character's value from one load in a
// dense index keyed by its two bytes (an ASCII byte keys its row, every
// entry of which holds it), 32 ASCII bytes are widened at a time where a
// block holds nothing else.  It stops before anything that needs a full
// turn of the engine's loop: a bad or truncated sequence, a pair without a
// value (the index gives 0 for all of them), a NUL that ends a one-shot
// conversion (`stop_at_nul`), too little room.  Any other NUL is written as
// U+0000, as a turn writes it.

#include "ascii_ucs4be.h"
#include "conversion_loop.h"
#include "pair_blocks.h"
#include "ucs4be_write.h"
#include "word_access.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__AVX2__)
#include "pairs_ucs4be_avx2.h"
#endif

// The key b0 << 8 | b1 of the two bytes at p.  Without MOVBE, swapped as a
// 32-bit word: the 16-bit rotation writes half a register, which the lookup
// then waits to merge (CP949 -> UCS-4BE at SSE2 on CPython's text 909 ->
// 933 MiB/s; at x86-64-v3 the 16-bit MOVBE measured 2.5 % faster).
inline uint32_t key_at(const unsigned char *p) {
#if defined(__MOVBE__)
    return load_be16(p);
#else
    uint16_t half;
    memcpy(&half, p, 2);
    uint32_t word = half;
#if __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
    word = __builtin_bswap32(word) >> 16;
#endif
    return word;
#endif
}

#if defined(__AVX2__)
// The AVX2 spans first; the 16-character blocks below take what they leave
// (a block holding a character a turn must handle, a NUL that ends a
// one-shot conversion, the tail), exactly.
template <const auto &Index> struct pairs_avx2_traits {
    static constexpr const uint16_t *index = Index.ucs;
    static uint32_t starts(uint32_t high, uint64_t *leads) {
        return (uint32_t)pair_block_starts(high, leads);
    }
    template <class S> static bool exact(S &) { return false; }
    template <class S> static void finish(S &) {}
};

struct pairs_avx2_span {
    const unsigned char *in;
    const unsigned char *end;
    unsigned char *out;
    size_t room;
    bool stop_at_nul;
};
#endif

// Index: an object with a member `ucs[0x10000]` of BMP values, keyed b0 << 8 | b1.
// The characters alone, for a loop that writes them on (a composed loop's
// block of UCS-4 on the stack).
template <const auto &Index> void pairs_to_ucs4be_span(cursor &c, bool stop_at_nul) {
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
    // Sixteen characters a block, whatever their kind: at most 64 bytes of
    // output, their starts within the first 32 of the 48 bytes whose kinds
    // are known.
    constexpr int BLOCK_CHARS = 16;

#if defined(__AVX2__)
    {
        pairs_avx2_span s{in, end, out, room, stop_at_nul};
        if (stop_at_nul)
            pairs_avx2::convert_spans<pairs_avx2_traits<Index>, true>(s);
        else
            pairs_avx2::convert_spans<pairs_avx2_traits<Index>, false>(s);
        in = s.in;
        out = s.out;
        room = s.room;
    }
#endif

#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (end - in >= 48 && room >= 128) {
        __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16));
        uint64_t high = (uint32_t)_mm_movemask_epi8(v0) | (uint32_t)_mm_movemask_epi8(v1) << 16;
        if (high == 0 && (!stop_at_nul || (_mm_movemask_epi8(_mm_cmpeq_epi8(v0, zero)) |
                                           _mm_movemask_epi8(_mm_cmpeq_epi8(v1, zero))) == 0)) {
            // 32 ASCII bytes: each byte b becomes 00 00 00 b.
            widen_ascii16_ucs4be(out, v0);
            widen_ascii16_ucs4be(out + 64, v1);
            in += 32;
            out += 128;
            room -= 128;
            continue;
        }
        high |= (uint64_t)(uint32_t)_mm_movemask_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 32)))
                << 32;
        uint64_t leads;
        uint64_t starts = pair_block_starts(high, &leads);
        unsigned char *o = out;
        for (int k = 0; k < BLOCK_CHARS; ++k) {
            unsigned pos = (unsigned)__builtin_ctzll(starts);
            starts &= starts - 1;
            uint32_t code = Index.ucs[key_at(in + pos)];
            if (code == 0 && (stop_at_nul || in[pos] != 0)) {
                room -= (size_t)(o - out);
                out = o;
                in += pos;
                goto done;
            }
            store_ucs4be(o, code);
            o += 4;
        }
        room -= (size_t)(o - out);
        out = o;
        in += __builtin_ctzll(starts);
    }
#endif
    // The tail, one character at a time.
    while (in != end && room >= 4) {
        uint32_t key = (uint32_t)in[0] << 8;
        size_t used = 1;
        if (key >= 0x8000) {
            if (end - in < 2)
                break;
            key |= in[1];
            used = 2;
        }
        uint32_t code = Index.ucs[key];
        if (code == 0 && (stop_at_nul || key != 0))
            break;
        store_ucs4be(out, code);
        in += used;
        out += 4;
        room -= 4;
    }
#if defined(__SSE2__)
done:
#endif
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out = out;
    c.out_left = room;
}

template <const auto &Index> void pairs_to_ucs4be_bulk(generic_state *st, cursor &c) {
    unsigned char *start = c.out;
    pairs_to_ucs4be_span<Index>(c, st->via_iconvstr != 0);
    if (c.out != start) {
        settle_ucs4be_target(st);
        st->saved_bytes_len = 0;
    }
}

#endif
