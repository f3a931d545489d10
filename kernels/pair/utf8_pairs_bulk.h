#ifndef UTF8_PAIRS_BULK_H
#define UTF8_PAIRS_BULK_H

// The bulk step of the loops from UTF-8 to a two-byte encoding (EUC-KR,
// CP949): characters are found by the starts of a 64-byte block (its bytes
// that are no continuation bytes), each looked up by its bytes in an index
// keyed by UTF-8 bytes (utf8_keyed_index.h), which decodes and maps in one
// go, and written with one 16-bit store; sixteen ASCII bytes at a time where
// a block begins with nothing else.  It stops before anything that needs a
// full turn of the engine's loop: an ill-formed or cut sequence, a
// character the target lacks (every one beyond the BMP among them), a NUL
// that ends a one-shot conversion, too little room.  Any other NUL is
// written as itself, as a turn writes it (the index has no value for it).

#include "conversion_loop.h"
#include "output_window.h"
#include "utf8_keyed_index.h"
#include "word_access.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The bytes the target writes for the character at `in`, first byte low
// (0: none, or not a plain character), and its length in UTF-8, in a tail
// of `left` bytes.
template <class Keyed>
inline uint32_t utf8_char_bytes(const Keyed &index, const unsigned char *in, size_t left,
                                size_t *used) {
    unsigned n = UTF8_LEADS.len[in[0]];
    if (n == 0 || left < n)
        return 0;
    uint32_t x = in[0];
    for (unsigned i = 1; i < n; ++i) {
        if ((in[i] & 0xC0) != 0x80)
            return 0;
        x = x << 8 | in[i];
    }
    *used = n;
    return index.lookup(x);
}

#if defined(__SSE2__)
// The bytes of the 64 from `in` that begin a character (no continuation
// bytes), bit i for in[i]; `first` holds the first 16, already loaded.
inline uint64_t utf8_block_starts(const unsigned char *in, __m128i first) {
    // 0x80-0xBF are the bytes below 0xC0 as signed bytes.
    const __m128i first_non_continuation = _mm_set1_epi8((char)0xC0);
    uint64_t continuation = 0;
    for (int k = 0; k < 4; ++k) {
        __m128i v = k ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * k)) : first;
        uint32_t bits = (uint32_t)_mm_movemask_epi8(_mm_cmplt_epi8(v, first_non_continuation));
        continuation |= (uint64_t)bits << 16 * k;
    }
    return ~continuation;
}
#endif

template <const auto &Index> void utf8_to_pairs_bulk(generic_state *st, cursor &c) {
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
    const bool nul_plain = !st->via_iconvstr;
    constexpr int BLOCK_CHARS = 16;
    output_window<48> window;
    static_assert(2 * BLOCK_CHARS <= output_window<48>::usable());

#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Sixteen characters of at most three bytes, and the start after them,
    // lie in the 64 bytes whose starts are known.
    while (end - in >= 64 && room >= sizeof window.saved) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        if ((_mm_movemask_epi8(first) |
             (nul_plain ? 0 : _mm_movemask_epi8(_mm_cmpeq_epi8(first, zero)))) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), first);
            in += 16;
            out += 16;
            room -= 16;
            continue;
        }
        uint64_t starts = utf8_block_starts(in, first);
        if ((starts & 1) == 0)
            break; // a stray continuation byte: a turn's
        window.save(out);
        unsigned char *o = out;
        unsigned cur = 0;
        for (int k = 0; k < BLOCK_CHARS; ++k) {
            starts &= starts - 1;
            unsigned next = (unsigned)__builtin_ctzll(starts | 1ull << 63);
            uint32_t w = load_be32(in + cur);
            unsigned lead = w >> 24;
            uint32_t bytes = Index.lookup(w >> UTF8_LEADS.shift[lead]);
            bool plain = next - cur == UTF8_LEADS.len[lead] && bytes != 0;
            if (__builtin_expect(!plain, 0) && nul_plain && lead == 0 && next - cur == 1) {
                plain = true; // a NUL, whose word looked up no value
                bytes = 0;
            }
            if (!plain) {
                window.restore(o);
                room -= (size_t)(o - out);
                out = o;
                in += cur;
                goto done;
            }
            store_le16(o, bytes);
            o += bytes_in_order_len(bytes);
            cur = next;
        }
        window.restore(o);
        room -= (size_t)(o - out);
        out = o;
        in += cur;
    }
#endif
    // The tail, one character at a time, each written exactly.
    while (in != end) {
        if (in[0] == 0 && nul_plain) {
            if (room == 0)
                break;
            *out++ = 0;
            ++in;
            --room;
            continue;
        }
        size_t used = 0;
        uint32_t bytes = utf8_char_bytes(Index, in, (size_t)(end - in), &used);
        size_t len = bytes_in_order_len(bytes);
        if (bytes == 0 || room < len)
            break;
        out[0] = (unsigned char)bytes;
        if (len == 2)
            out[1] = (unsigned char)(bytes >> 8);
        in += used;
        out += len;
        room -= len;
    }
#if defined(__SSE2__)
done:
#endif
    if (out != c.out)
        st->saved_bytes_len = 0;
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out = out;
    c.out_left = room;
}

#endif
