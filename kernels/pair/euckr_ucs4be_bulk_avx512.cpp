// The bulk step for CPUs with AVX-512 BW and VBMI2, in passes over a span of
// up to SPAN_BLOCKS blocks of 64 bytes, starting at a character boundary:
//   1. per block, in vectors: where characters begin, the first byte of
//      every character and the 16-bit key b0 << 8 | b1 of every pair, each
//      compressed into an array of the span;
//   2. every pair's key looked up in the dense index, in one long loop with
//      no branch per character;
//   3. the values checked and expanded between the ASCII characters into
//      the output, 16 characters a store.
// Bytes are not checked on the way: a pair with a bad byte, or cut off by
// the end of the input, has the value 0 like a pair without one, and output
// is written only up to the first such pair, so the span stops exactly in
// front of it for a turn to handle.  Blocks of 64 ASCII bytes are converted
// straight away, without the passes, and runs of 32-byte blocks of pairs
// by the AVX2 kernel's loop of one load a pair.

#include <immintrin.h>

#include <algorithm>

#include "euckr_ucs4be_avx2.h"
#include "euckr_ucs4be_blocks.h"

#if defined(__GNUC__) && !defined(__clang__)
// g++ 12 warns about the undefined vector its own intrinsics start from.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

constexpr int SPAN_BLOCKS = 32, FIRST_SPAN_BLOCKS = 2;
// Output goes round the caches, with non-temporal stores, while at least
// STREAM_INPUT bytes of input are left (their output would not stay in the
// caches anyway), once STREAM_AFTER bytes have gone through.
constexpr size_t STREAM_INPUT = (size_t)2 << 20, STREAM_AFTER = 4096;
constexpr int BLOCK = 64;
// How far ahead of the block in hand pass 1 fetches the input: the
// hardware's own prefetching measured short of it there (not so for the
// all-ASCII and all-pair blocks, which gained nothing or lost).
constexpr int PREFETCH_AHEAD = 4096;

// A span's characters: the first byte of each, and the key, then the value,
// of each pair; each block's character starts and the number of characters
// before it.  Pass 1 stores whole vectors past the last entry, and pass 2
// works in fours, hence the slack.
struct span_work {
    unsigned char firsts[SPAN_BLOCKS * BLOCK + BLOCK];
    uint16_t pair_keys[SPAN_BLOCKS * BLOCK / 2 + 32];
    uint16_t pair_values[SPAN_BLOCKS * BLOCK / 2 + 4];
    uint32_t block_first_char[SPAN_BLOCKS + 1];
    uint64_t block_starts[SPAN_BLOCKS];
};

// A line of output, non-temporal when streaming (then `out` is aligned).
inline void store_line(unsigned char *out, __m512i codes, bool stream) {
    if (stream)
        _mm512_stream_si512(reinterpret_cast<__m512i *>(out), codes);
    else
        _mm512_storeu_si512(out, codes);
}

// 64 ASCII bytes become 256 output bytes.
inline void widen_ascii64(const unsigned char *in, unsigned char *out, bool stream) {
    for (int k = 0; k < 4; ++k) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * k));
        store_line(out + 64 * k, _mm512_slli_epi32(_mm512_cvtepu8_epi32(v), 24), stream);
    }
}

enum class span_end {
    full,  // as many blocks as asked for: go on with another span
    ascii, // an all-ASCII block comes next
    pairs, // a block of 32 pairs comes next
    nul,   // the next block holds a NUL that ends a one-shot conversion
    tail,  // the end of the input, or too little room for the next block
};

struct span {
    const unsigned char *end; // where its last block ends
    int blocks;
    uint32_t chars, pairs;
};

// Each pair's key from its lead, in v, and its trail, one byte on, in
// next; stored from pair number np on.
inline void store_pair_keys(span_work &w, uint32_t np, uint64_t leads, __m512i v, __m512i next) {
    __m256i lead_bytes = _mm512_castsi512_si256(_mm512_maskz_compress_epi8(leads, v));
    __m256i trail_bytes = _mm512_castsi512_si256(_mm512_maskz_compress_epi8(leads, next));
    __m512i keys = _mm512_or_si512(_mm512_slli_epi16(_mm512_cvtepu8_epi16(lead_bytes), 8),
                                   _mm512_cvtepu8_epi16(trail_bytes));
    _mm512_storeu_si512(w.pair_keys + np, keys);
}

// Pass 1 from s.in, over at most max_blocks blocks: fills w and *sp and
// returns why the span ended.  Blocks lie at fixed distances, so that no
// block's load waits for the one before it; a pair may begin at a block's
// last byte (its trail, the next block's first byte, is carried over).  The
// last block of the input may be short; it is read with masked loads.
span_end scan_span(const bulk_span &s, int max_blocks, span_work &w, span *sp) {
    const unsigned char *p = s.in;
    uint32_t nc = 0, np = 0;
    uint64_t carry = 0; // the block's first byte ends the last block's pair
    int nb = 0;
    span_end why = span_end::full;
    // First the blocks with a byte after them to read and room for 64
    // characters each, which need no masks and no room checks.  (A one-shot
    // conversion, which stops at a NUL, takes the loop after this one.)
    size_t left = (size_t)(s.end - p);
    size_t easy = s.stop_at_nul || left == 0 ? 0 : (left - 1) / BLOCK;
    easy = std::min({easy, s.room / (4 * BLOCK), (size_t)max_blocks});
    for (; nb < (int)easy; ++nb, p += BLOCK) {
        _mm_prefetch(reinterpret_cast<const char *>(p) + PREFETCH_AHEAD, _MM_HINT_T0);
        __m512i v = _mm512_loadu_si512(p);
        uint64_t high = _mm512_movepi8_mask(v);
        if (high == 0 || (high == ~(uint64_t)0 && !carry)) {
            why = high == 0 ? span_end::ascii : span_end::pairs;
            max_blocks = nb; // skips the loop below
            break;
        }
        uint64_t leads;
        uint64_t starts = character_starts(high & ~carry, ~carry, &leads);
        w.block_first_char[nb] = nc;
        w.block_starts[nb] = starts;
        _mm512_storeu_si512(w.firsts + nc, _mm512_maskz_compress_epi8(starts, v));
        nc += (uint32_t)__builtin_popcountll(starts);
        store_pair_keys(w, np, leads, v, _mm512_loadu_si512(p + 1));
        np += (uint32_t)__builtin_popcountll(leads);
        carry = leads >> 63;
    }
    for (; nb < max_blocks; ++nb, p += BLOCK) {
        size_t avail = (size_t)(s.end - p);
        if (avail <= carry) {
            why = span_end::tail;
            break;
        }
        // The byte after a whole block is readable too.
        bool whole = avail > BLOCK;
        uint64_t valid = avail >= BLOCK ? ~(uint64_t)0 : ((uint64_t)1 << avail) - 1;
        __m512i v = whole ? _mm512_loadu_si512(p) : _mm512_maskz_loadu_epi8(valid, p);
        uint64_t high = _mm512_movepi8_mask(v);
        uint64_t nul = s.stop_at_nul ? _mm512_testn_epi8_mask(v, v) & valid : 0;
        if (whole && high == 0 && nul == 0) {
            why = span_end::ascii;
            break;
        }
        if (whole && high == ~(uint64_t)0 && !carry) {
            why = span_end::pairs;
            break;
        }
        if (nul) {
            why = span_end::nul;
            break;
        }
        // Bad bytes need no test here: a pair holding one, or a lead last
        // in the input (read with a trail of 0), has no value, which pass 3
        // finds.
        uint64_t leads;
        uint64_t starts = character_starts(high & ~carry, valid & ~carry, &leads);
        uint32_t chars = (uint32_t)__builtin_popcountll(starts);
        if (4 * (size_t)(nc + chars) > s.room) {
            why = span_end::tail;
            break;
        }
        w.block_first_char[nb] = nc;
        w.block_starts[nb] = starts;
        _mm512_storeu_si512(w.firsts + nc, _mm512_maskz_compress_epi8(starts, v));
        nc += chars;
        // Each pair's key from its lead and, one byte on, its trail.
        __m512i next = whole ? _mm512_loadu_si512(p + 1) : _mm512_maskz_loadu_epi8(valid >> 1, p + 1);
        store_pair_keys(w, np, leads, v, next);
        np += (uint32_t)__builtin_popcountll(leads);
        carry = leads >> 63;
        if (!whole) {
            why = span_end::tail;
            p += avail;
            carry = 0;
            ++nb;
            break;
        }
    }
    w.block_first_char[nb] = nc;
    // Pass 2 reads keys in fours: the ones past the last pair are zero, so
    // that no key it looks up is indeterminate.
    const uint64_t zero_keys = 0;
    memcpy(w.pair_keys + np, &zero_keys, sizeof zero_keys);
    *sp = {p + carry, nb, nc, np};
    return why;
}

// Pass 2: the value of every pair, 0 for a pair without one; four keys a
// load and four values a store, so that the index is nearly the only memory
// the loop touches per pair.
void look_up(span_work &w, uint32_t np) {
    const uint16_t *index = EUCKR_INDEX.ucs;
    for (uint32_t k = 0; k < np; k += 4) {
        uint64_t keys;
        memcpy(&keys, w.pair_keys + k, 8);
        uint64_t values = (uint64_t)index[keys & 0xFFFF] |
                          (uint64_t)index[(keys >> 16) & 0xFFFF] << 16 |
                          (uint64_t)index[(keys >> 32) & 0xFFFF] << 32 |
                          (uint64_t)index[keys >> 48] << 48;
        memcpy(w.pair_values + k, &values, 8);
    }
}

// Pass 3: writes the characters up to the first pair without a value and
// returns its number (all the span's characters when there is none).  With
// `stream`, whole lines of output go out with non-temporal stores; the
// first piece is cut so that they are aligned.
uint32_t widen_chars(const span_work &w, const span &sp, unsigned char *out, bool stream) {
    // Little-endian 16-bit values, zero-extended, to big-endian 32-bit codes.
    const __m512i to_be = _mm512_set4_epi32((int)0x0C0D8080, (int)0x08098080,
                                            (int)0x04058080, (int)0x00018080);
    uint32_t nc = sp.chars, pc = 0;
    uint32_t len = stream ? (uint32_t)(-(uintptr_t)out % 64) / 4 : 16;
    if (len == 0)
        len = 16;
    for (uint32_t k = 0; k < nc; k += len, len = 16) {
        __mmask16 live = nc - k >= len ? (__mmask16)((1u << len) - 1)
                                       : (__mmask16)((1u << (nc - k)) - 1);
        __m128i firsts = _mm_maskz_loadu_epi8(live, w.firsts + k);
        __mmask16 pairs = _mm_movepi8_mask(firsts);
        unsigned np = (unsigned)__builtin_popcount(pairs);
        __mmask16 taken = (__mmask16)((1u << np) - 1);
        __m256i values = _mm256_maskz_loadu_epi16(taken, w.pair_values + pc);
        __mmask16 missing = _mm256_mask_testn_epi16_mask(taken, values, values);
        if (missing) {
            // The character number of the first pair without a value.
            unsigned bit = (unsigned)__builtin_ctz(
                (unsigned)_pdep_u32(1u << __builtin_ctz(missing), pairs));
            live = (__mmask16)((1u << bit) - 1);
            nc = k + bit;
        }
        __m512i ascii = _mm512_slli_epi32(_mm512_cvtepu8_epi32(firsts), 24);
        __m512i pair_codes = _mm512_shuffle_epi8(_mm512_cvtepu16_epi32(values), to_be);
        __m512i codes = _mm512_mask_expand_epi32(ascii, pairs, pair_codes);
        if (live == 0xFFFF)
            store_line(out + 4 * (size_t)k, codes, stream && len == 16);
        else
            _mm512_mask_storeu_epi32(out + 4 * (size_t)k, live, codes);
        pc += np;
    }
    return nc;
}

// The input position of the span's character number `ch`.
const unsigned char *position_of(const span_work &w, const span &sp, const unsigned char *span_in,
                                 uint32_t ch) {
    int b = 0;
    while (b + 1 < sp.blocks && w.block_first_char[b + 1] <= ch)
        ++b;
    uint64_t bit = _pdep_u64((uint64_t)1 << (ch - w.block_first_char[b]), w.block_starts[b]);
    return span_in + (size_t)BLOCK * b + __builtin_ctzll(bit);
}

// All-ASCII blocks from s.in on, while s.in is short of `limit`: true when
// it got there with input and room left.  (The loop works on copies of s,
// which its stores could otherwise change.)
template <bool stream>
bool widen_ascii_run(bulk_span &s, const unsigned char *limit) {
    const unsigned char *in = s.in, *end = s.end;
    unsigned char *out = s.out;
    size_t room = s.room;
    bool nul_stops = s.stop_at_nul, reached = false;
    while (end - in >= BLOCK && room >= 4 * BLOCK) {
        if (in >= limit) {
            reached = true;
            break;
        }
        __m512i v = _mm512_loadu_si512(in);
        if (_mm512_movepi8_mask(v) != 0 || (nul_stops && _mm512_testn_epi8_mask(v, v) != 0))
            break;
        widen_ascii64(in, out, stream);
        in += BLOCK;
        out += 4 * BLOCK;
        room -= 4 * BLOCK;
    }
    s.in = in;
    s.out = out;
    s.room = room;
    return reached;
}

// All-ASCII blocks from s.in on; streaming, once `stream_from` is passed,
// if that is not null.  Returns whether any output was streamed.
bool widen_ascii_blocks(bulk_span &s, const unsigned char *stream_from) {
    if (!widen_ascii_run<false>(s, stream_from ? stream_from : s.end))
        return false;
    // Single characters up to an aligned line of output, then whole lines.
    if (!convert_chars(s, s.in + (size_t)(-(uintptr_t)s.out % 64) / 4))
        return false;
    widen_ascii_run<true>(s, s.end);
    return true;
}

// Returns whether any output was streamed.
bool convert_spans(bulk_span &s, bool may_stream) {
    const unsigned char *start = s.in;
    bool streamed = false;
    span_work w;
    // Spans grow while they go through whole: a span cut short by a pair
    // without a value has its work past that pair wasted.
    int span_blocks = FIRST_SPAN_BLOCKS;
    for (;;) {
        // Streaming starts once this call has gone some way without a stop:
        // text with bad sequences in it would pay for a store fence at
        // every one.
        bool stream = may_stream && (size_t)(s.in - start) >= STREAM_AFTER;
        streamed |= stream;
        span sp;
        span_end why = scan_span(s, span_blocks, w, &sp);
        if (sp.chars > 0) {
            look_up(w, sp.pairs);
            uint32_t good = widen_chars(w, sp, s.out, stream);
            s.out += 4 * (size_t)good;
            s.room -= 4 * (size_t)good;
            if (good < sp.chars) {
                s.in = position_of(w, sp, s.in, good);
                return streamed;
            }
            s.in = sp.end;
        }
        const unsigned char *from = s.in;
        switch (why) {
        case span_end::full:
            span_blocks = span_blocks * 2 < SPAN_BLOCKS ? span_blocks * 2 : SPAN_BLOCKS;
            continue;
        case span_end::ascii:
            streamed |= widen_ascii_blocks(s, may_stream ? start + STREAM_AFTER : nullptr);
            break;
        case span_end::pairs:
            // One load a pair: the gathers of 16 keys measured slower.
            if (!euckr_avx2::convert_pair_run(s))
                return streamed;
            break;
        case span_end::nul:
            break;
        case span_end::tail:
            convert_blocks(s, s.end);
            return streamed;
        }
        // A block the vector paths could not take (too little room, a
        // character a turn must handle): the 32-byte blocks take it.
        if (s.in == from && !convert_blocks(s, s.in + BLOCK + 1))
            return streamed;
    }
}

} // namespace

void euckr_ucs4be_bulk_avx512(bulk_span &s) {
    // Output far larger than the caches goes round them.
    bool may_stream = (uintptr_t)s.out % 4 == 0 && (size_t)(s.end - s.in) >= STREAM_INPUT;
    if (convert_spans(s, may_stream))
        _mm_sfence();
}
