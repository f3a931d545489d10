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

// UTF8_BLOCK ASCII bytes as units.
inline void widen_utf8_block(unsigned char *out, const unsigned char *in) {
#if defined(UTF8_BLOCKS_512)
    for (int k = 0; k < 4; ++k) {
        __m512i w = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * k)));
        _mm512_storeu_si512(out + 64 * k, _mm512_slli_epi32(w, 24));
    }
#elif defined(__AVX2__)
    for (int k = 0; k < 4; ++k) {
        __m256i w = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + 8 * k)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32 * k), _mm256_slli_epi32(w, 24));
    }
#elif defined(__SSE2__)
    widen_ascii16_ucs4be(out, _mm_loadu_si128(reinterpret_cast<const __m128i *>(in)));
    widen_ascii16_ucs4be(out + 64, _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16)));
#endif
}

// The characters alone (the byte order is the caller's).
inline void utf8_to_ucs4be_span(cursor &c, bool nul_stops) {
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
#if defined(__SSE2__)
    // Whole blocks, each character's word loaded whole: three bytes past the
    // block are read.
    while ((size_t)(end - in) >= UTF8_BLOCK + 3 && room >= 4 * UTF8_BLOCK) {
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
        uint64_t starts = b.starts;
        if (b.whole < 64)
            starts &= (1ULL << b.whole) - 1;
        unsigned char *o = out;
        while (starts != 0) {
            unsigned p = (unsigned)__builtin_ctzll(starts);
            starts &= starts - 1;
            store_ucs4be(o, utf8_decode_word(load_be32(in + p), utf8_lead_len(in[p])));
            o += 4;
        }
        in += b.whole;
        room -= (size_t)(o - out);
        out = o;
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
