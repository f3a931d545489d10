#ifndef PAIRS_UTF8_BULK_H
#define PAIRS_UTF8_BULK_H

// The bulk step of the loops from a two-byte encoding (EUC-KR, CP949, JOHAB) to
// UTF-8: plain characters are converted through a table of UTF-8 forms
// keyed by the character's two bytes (one load and one store a character,
// no branch on its kind), 32 ASCII bytes at a time where a block holds
// nothing else.  It stops before anything that needs a full turn of the
// engine's loop: a bad or truncated sequence, a pair without a value,
// a NUL that ends a one-shot conversion, too little room.  Any other NUL is
// written as itself, as a turn writes it (the table's 0 for it means no
// character, so it is told apart where the table gives 0).
//
// Blocks go two ways.  The fast way takes a block whose characters are all
// plain and not NUL: their keys are laid out first, one for every byte
// the block may begin a character at (the byte and the next as one 16-bit
// word, from two vector unpacks), so each character costs a load of its key
// and a load and a store of its form, with no test of its own; whether a
// form was missing (0) is checked once for the block, on the product of
// their lengths.  A block with a lead at every even byte, 24 pairs at a
// fixed stride, also skips finding the starts when each pair takes three
// bytes.  Where the check fails, the output is put back and the careful
// way, which tests every character, takes the block again: it stops in
// front of what needs a turn, and writes NUL.

#include "conversion_loop.h"
#include "output_window.h"
#include "pair_blocks.h"
#include "utf8_forms.h"
#include "word_access.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// U+0000's form: one byte 0.
inline constexpr uint32_t NUL_FORM = 1u << 24;

struct pairs_utf8_pos {
    const unsigned char *in;
    unsigned char *out;
    size_t room;
};

#if defined(__SSE2__)

// output_window.h's window, saved and put back with vectors of at most 256
// bits: a copy the compiler makes of 64 bytes in the AVX-512 build takes a
// 512-bit register, and Hangul measured 15 % slower there for it.
template <size_t Size> struct pairs_utf8_window_of : output_window<Size> {
    static_assert(Size % 16 == 0);
    static void copy(unsigned char *to, const unsigned char *from) {
        size_t k = 0;
#if defined(__AVX2__)
        for (; k + 32 <= Size; k += 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + k),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + k)));
#endif
        for (; k < Size; k += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + k)));
    }
    void save(const unsigned char *o) {
        this->base = o;
        copy(this->saved, o);
    }
    // All of it, over whatever a block wrote there.
    void put_back(unsigned char *o) const { copy(o, this->saved); }
};

// Sixteen characters a block, whatever their kind, so that the loop over
// them always ends at the same count: at most 48 bytes of output, and their
// starts within the first 33 bytes of the 48 whose kinds are known.
inline constexpr int PAIRS_UTF8_BLOCK_CHARS = 16;
using pairs_utf8_window = pairs_utf8_window_of<64>;
static_assert(3 * PAIRS_UTF8_BLOCK_CHARS <= pairs_utf8_window::usable());

// Bit i for each byte i of in[0, 48) from 0x80.
inline uint64_t pairs_utf8_high48(const unsigned char *in) {
    uint64_t high = 0;
    for (int k = 0; k < 3; ++k)
        high |= (uint64_t)(uint32_t)_mm_movemask_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * k)))
                << 16 * k;
    return high;
}

// One block the careful way: sixteen characters, each tested.  False when
// it stopped in front of one that needs a turn.
template <const utf8_form_table &Forms>
bool pairs_utf8_careful_block(pairs_utf8_pos &p, uint64_t high, bool nul_plain) {
    const unsigned char *in = p.in;
    uint64_t leads;
    uint64_t starts = pair_block_starts(high, &leads);
    pairs_utf8_window window;
    window.save(p.out);
    unsigned char *o = p.out;
    bool stopped = false;
    for (int k = 0; k < PAIRS_UTF8_BLOCK_CHARS; ++k) {
        unsigned pos = (unsigned)__builtin_ctzll(starts);
        // An ASCII byte keys its row, whatever follows it: every entry of
        // the row holds its form.
        uint32_t form = Forms.form[load_be16(in + pos)];
        if (form == 0 && nul_plain && in[pos] == 0)
            form = NUL_FORM;
        if (form == 0) {
            stopped = true;
            break;
        }
        starts &= starts - 1;
        store_le32(o, form);
        o += form >> 24;
    }
    window.restore(o);
    p.room -= (size_t)(o - p.out);
    p.out = o;
    p.in = in + __builtin_ctzll(starts);
    return !stopped;
}

// The fast way takes more characters a block than the careful way: 24,
// at most 72 bytes of output, their starts within the first 47 bytes and
// the next start by byte 48, of the 64 whose kinds are known.
inline constexpr int PAIRS_UTF8_FAST_CHARS = 24;
using pairs_utf8_fast_window = pairs_utf8_window_of<80>;
static_assert(3 * PAIRS_UTF8_FAST_CHARS <= pairs_utf8_fast_window::usable());

// Bit i for each byte i of in[0, 64) from 0x80.
inline uint64_t pairs_utf8_high64(const unsigned char *in) {
    uint64_t high = 0;
    for (int k = 0; k < 4; ++k)
        high |= (uint64_t)(uint32_t)_mm_movemask_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * k)))
                << 16 * k;
    return high;
}

// The 16-bit key of a character beginning at each byte p of in[0, 48):
// in[p] << 8 | in[p + 1], stored at keys[p].
inline void pairs_utf8_keys48(const unsigned char *in, uint16_t *keys) {
    for (int h = 0; h < 3; ++h) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * h));
        __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * h + 1));
        _mm_store_si128(reinterpret_cast<__m128i *>(keys + 16 * h),
                        _mm_unpacklo_epi8(second, first));
        _mm_store_si128(reinterpret_cast<__m128i *>(keys + 16 * h + 8),
                        _mm_unpackhi_epi8(second, first));
    }
}

// One block the fast way, from the mask of the high bytes of in[0, 64);
// false, with nothing written and nothing taken, when one of its
// characters has no form (or is NUL).  Needs 64 bytes of input and the
// window's room.
template <const utf8_form_table &Forms>
bool pairs_utf8_fast_block(pairs_utf8_pos &p, uint64_t high) {
    constexpr int N = PAIRS_UTF8_FAST_CHARS;
    const unsigned char *in = p.in;
    alignas(16) uint16_t keys[48];
    pairs_utf8_keys48(in, keys);
    pairs_utf8_fast_window window;
    window.save(p.out);
    unsigned char *o = p.out;
    // A high byte at every even place: N pairs from byte 0, whatever their
    // trails (CP949's and JOHAB's may be ASCII).
    constexpr uint64_t LEADS = 0x5555555555555555u & ((1ull << 2 * N) - 1);
    if ((high & LEADS) == LEADS) {
        // Bits 24-25 of every form are 3 only when each takes three bytes.
        uint32_t all = ~0u;
#pragma GCC unroll 24
        for (int k = 0; k < N; ++k) {
            uint32_t form = Forms.form[keys[2 * k]];
            all &= form;
            store_le32(o + 3 * k, form);
        }
        if ((all >> 24) == 3) {
            window.restore(o + 3 * N);
            p.in = in + 2 * N;
            p.out = o + 3 * N;
            p.room -= 3 * N;
            return true;
        }
        // Fewer bytes may follow: none of these may stay.
        window.put_back(o);
    }
    uint64_t leads;
    uint64_t starts = pair_block_starts(high, &leads);
    // The product of the lengths is 0 only for a form of 0 (it holds at
    // most 24 factors 2, so no multiple of 2^32 else): one multiplication
    // a character, on a chain that only the check at the end waits for.
    static_assert(N < 32);
    uint32_t lengths = 1;
#pragma GCC unroll 24
    for (int k = 0; k < N; ++k) {
        unsigned pos = (unsigned)__builtin_ctzll(starts);
        starts &= starts - 1;
        uint32_t form = Forms.form[keys[pos]];
        uint32_t len = form >> 24;
        lengths *= len;
        store_le32(o, form);
        o += len;
    }
    if (lengths == 0) {
        window.put_back(p.out);
        return false;
    }
    window.restore(o);
    p.room -= (size_t)(o - p.out);
    p.out = o;
    p.in = in + __builtin_ctzll(starts);
    return true;
}

// 32 ASCII bytes at p.in, or else 16, when they are their own UTF-8 (not
// NUL in a one-shot conversion), copied: text with a Korean word now and
// then has its ASCII copied up to the block that holds it.
inline bool pairs_utf8_ascii(pairs_utf8_pos &p, bool nul_plain) {
    const __m128i zero = _mm_setzero_si128();
    __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p.in));
    __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p.in + 16));
    __m128i b0 = v0, b1 = v1;
    if (!nul_plain) {
        b0 = _mm_or_si128(b0, _mm_cmpeq_epi8(v0, zero));
        b1 = _mm_or_si128(b1, _mm_cmpeq_epi8(v1, zero));
    }
    size_t n = 32;
    if (_mm_movemask_epi8(_mm_or_si128(b0, b1)) != 0) {
        if (_mm_movemask_epi8(b0) != 0)
            return false;
        n = 16;
    }
    // Nothing past the bytes copied: a block after them may stop at once.
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p.out), v0);
    if (n == 32)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p.out + 16), v1);
    p.in += n;
    p.out += n;
    p.room -= n;
    return true;
}

#endif

template <const utf8_form_table &Forms> void pairs_to_utf8_bulk(generic_state *st, cursor &c) {
    pairs_utf8_pos p{c.in, c.out, c.out_left};
    const unsigned char *const end = c.in + c.in_left;
    const bool nul_plain = !st->via_iconvstr;
#if defined(__SSE2__)
    while (end - p.in >= 64 && p.room >= sizeof(pairs_utf8_fast_window::saved)) {
        if (pairs_utf8_ascii(p, nul_plain))
            continue;
        uint64_t high = pairs_utf8_high64(p.in);
        if (!pairs_utf8_fast_block<Forms>(p, high) &&
            !pairs_utf8_careful_block<Forms>(p, high, nul_plain))
            goto done;
    }
    // The last bytes, the careful way.
    while (end - p.in >= 48 && p.room >= sizeof(pairs_utf8_window::saved)) {
        if (pairs_utf8_ascii(p, nul_plain))
            continue;
        if (!pairs_utf8_careful_block<Forms>(p, pairs_utf8_high48(p.in), nul_plain))
            goto done;
    }
#endif
    // The tail, one character at a time, each written exactly.
    while (p.in != end) {
        uint32_t key = (uint32_t)p.in[0] << 8;
        size_t used = 1;
        if (key >= 0x8000) {
            if (end - p.in < 2)
                break;
            key |= p.in[1];
            used = 2;
        }
        uint32_t form = Forms.form[key];
        if (form == 0 && nul_plain && key == 0)
            form = NUL_FORM;
        size_t len = form >> 24;
        if (form == 0 || p.room < len)
            break;
        for (size_t i = 0; i < len; ++i)
            p.out[i] = (unsigned char)(form >> 8 * i);
        p.in += used;
        p.out += len;
        p.room -= len;
    }
#if defined(__SSE2__)
done:
#endif
    if (p.out != c.out)
        st->saved_bytes_len = 0;
    c.in_left -= (size_t)(p.in - c.in);
    c.in = p.in;
    c.out = p.out;
    c.out_left = p.room;
}

#endif
