#ifndef UCS4BE_UTF8_BULK_H
#define UCS4BE_UTF8_BULK_H

// The bulk step of UCS-4BE -> UTF-8: sixteen units a block, packed to bytes
// where all are ASCII, else checked and turned into their UTF-8 forms in
// vectors, then compressed to their bytes (AVX-512 VBMI2), shuffled
// together four by four (AVX2), or stored a word each (SSE2), the bytes
// after the last put back.  The tail goes a unit at a time.  It stops
// before anything that needs a full turn of the engine's loop: a byte-order
// mark (dropped), a unit the reader refuses (a surrogate, U+FFFE, U+FFFF,
// above 0x7FFFFFFF), a code UTF-8 cannot carry (above U+10FFFF), a NUL in a
// one-shot conversion, too little room.

#include <string.h>

#include "conversion_loop.h"
#include "ucs_common.h"
#include "utf8_blocks.h"
#include "word_access.h"

#if defined(__SSE2__)
#include "ascii_ucs4be.h"
#endif

// Whether a turn would write `u` as it stands.
inline bool ucs4_plain_for_utf8(uint32_t u, bool nul_stops) {
    bool refused = u > 0x10FFFF || (u >> 11) == 0x1B || u == 0xFEFF || (u | 1) == 0xFFFF ||
                   (u == 0 && nul_stops);
    return !refused;
}

#if defined(__AVX512VBMI2__)
// Sixteen units written as UTF-8 at `out`, when every one is plain; the
// bytes written, or 0 (nothing written).
inline size_t ucs4be_block_to_utf8(unsigned char *out, const unsigned char *in, bool nul_stops) {
    const __m512i swap = _mm512_set4_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203);
    __m512i u = _mm512_shuffle_epi8(_mm512_loadu_si512(in), swap);
    __mmask16 bad = _mm512_cmpgt_epu32_mask(u, _mm512_set1_epi32(0x10FFFF));
    bad |= _mm512_cmpeq_epi32_mask(_mm512_srli_epi32(u, 11), _mm512_set1_epi32(0x1B));
    bad |= _mm512_cmpeq_epi32_mask(u, _mm512_set1_epi32(0xFEFF));
    bad |= _mm512_cmpeq_epi32_mask(_mm512_or_si512(u, _mm512_set1_epi32(1)),
                                   _mm512_set1_epi32(0xFFFF));
    if (nul_stops)
        bad |= _mm512_testn_epi32_mask(u, u);
    if (bad)
        return 0;
    const __m512i m3f = _mm512_set1_epi32(0x3F);
    __mmask16 two = _mm512_cmpge_epu32_mask(u, _mm512_set1_epi32(0x80));
    __mmask16 three = _mm512_cmpge_epu32_mask(u, _mm512_set1_epi32(0x800));
    __mmask16 four = _mm512_cmpge_epu32_mask(u, _mm512_set1_epi32(0x10000));
    // The four-byte form, first byte low, then shifted down to the length.
    __m512i f = _mm512_srli_epi32(u, 18);
    f = _mm512_or_si512(f, _mm512_slli_epi32(_mm512_and_si512(_mm512_srli_epi32(u, 12), m3f), 8));
    f = _mm512_or_si512(f, _mm512_slli_epi32(_mm512_and_si512(_mm512_srli_epi32(u, 6), m3f), 16));
    f = _mm512_or_si512(f, _mm512_slli_epi32(_mm512_and_si512(u, m3f), 24));
    f = _mm512_or_si512(f, _mm512_set1_epi32((int)0x80808080u));
    __m512i n = _mm512_set1_epi32(1);
    n = _mm512_mask_add_epi32(n, two, n, _mm512_set1_epi32(1));
    n = _mm512_mask_add_epi32(n, three, n, _mm512_set1_epi32(1));
    n = _mm512_mask_add_epi32(n, four, n, _mm512_set1_epi32(1));
    f = _mm512_srlv_epi32(f, _mm512_sub_epi32(_mm512_set1_epi32(32), _mm512_slli_epi32(n, 3)));
    __m512i lead = _mm512_maskz_mov_epi32(two, _mm512_set1_epi32(0x40));
    lead = _mm512_mask_mov_epi32(lead, three, _mm512_set1_epi32(0x60));
    lead = _mm512_mask_mov_epi32(lead, four, _mm512_set1_epi32(0x70));
    f = _mm512_mask_mov_epi32(u, two, _mm512_or_si512(f, lead));
    // Byte j of a unit is kept when j < n.
    const __m512i byte_of_unit = _mm512_set1_epi32(0x03020100);
    __mmask64 keep =
        _mm512_cmplt_epu8_mask(byte_of_unit, _mm512_mullo_epi32(n, _mm512_set1_epi32(0x01010101)));
    size_t len = (size_t)__builtin_popcountll(keep);
    _mm512_mask_storeu_epi8(out, len == 64 ? ~0ULL : (1ULL << len) - 1,
                            _mm512_maskz_compress_epi8(keep, f));
    return len;
}
#elif defined(__AVX2__)
// For the lengths less one of four units (bit 0 of each in the low four
// bits of the key, bit 1 in the high four), the bytes of their forms in a
// 16-byte lane of forms (first byte low), in order, and how many.
struct utf8_form_shuffles {
    alignas(16) unsigned char bytes[256][16];
    unsigned char len[256];
    constexpr utf8_form_shuffles() : bytes{}, len{} {
        for (unsigned key = 0; key < 256; ++key) {
            unsigned k = 0;
            for (unsigned j = 0; j < 4; ++j) {
                unsigned n = 1 + (key >> j & 1) + 2 * (key >> (4 + j) & 1);
                for (unsigned b = 0; b < n; ++b)
                    bytes[key][k++] = (unsigned char)(4 * j + b);
            }
            len[key] = (unsigned char)k;
            while (k < 16)
                bytes[key][k++] = 0x80;
        }
    }
};
inline constexpr utf8_form_shuffles UTF8_FORM_SHUFFLES{};

// Eight units as their forms (first byte low) and their lengths less one.
inline __m256i ucs4_utf8_forms(__m256i u, __m256i *len1) {
    const __m256i m3f = _mm256_set1_epi32(0x3F);
    __m256i two = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7F));
    __m256i three = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7FF));
    __m256i four = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0xFFFF));
    *len1 = _mm256_sub_epi32(_mm256_setzero_si256(),
                             _mm256_add_epi32(two, _mm256_add_epi32(three, four)));
    __m256i f = _mm256_or_si256(
        _mm256_or_si256(_mm256_srli_epi32(u, 18),
                        _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(u, 12), m3f), 8)),
        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(u, 6), m3f), 16),
                        _mm256_slli_epi32(u, 24)));
    f = _mm256_or_si256(_mm256_and_si256(f, _mm256_set1_epi32((int)0xBFFFFFFF)),
                        _mm256_set1_epi32((int)0x80808080u));
    f = _mm256_srlv_epi32(f, _mm256_sub_epi32(_mm256_set1_epi32(24), _mm256_slli_epi32(*len1, 3)));
    f = _mm256_or_si256(
        f, _mm256_permutevar8x32_epi32(_mm256_setr_epi32(0, 0x40, 0x60, 0x70, 0, 0, 0, 0), *len1));
    return _mm256_blendv_epi8(u, f, two);
}

// Sixteen units written as UTF-8 at `out` (which has room for 80 bytes),
// when every one is plain; the bytes written, or 0 (nothing written).
inline size_t ucs4be_block_to_utf8(unsigned char *out, const unsigned char *in, bool nul_stops) {
    const __m256i swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3,
                                          2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    __m256i u[2], bad = _mm256_setzero_si256();
    for (int h = 0; h < 2; ++h) {
        u[h] = _mm256_shuffle_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 32 * h)), swap);
        // Signed: above U+10FFFF or from 0x80000000.
        bad = _mm256_or_si256(bad, _mm256_cmpgt_epi32(u[h], _mm256_set1_epi32(0x10FFFF)));
        bad = _mm256_or_si256(bad, _mm256_cmpgt_epi32(_mm256_setzero_si256(), u[h]));
        bad = _mm256_or_si256(
            bad, _mm256_cmpeq_epi32(_mm256_srli_epi32(u[h], 11), _mm256_set1_epi32(0x1B)));
        bad = _mm256_or_si256(bad, _mm256_cmpeq_epi32(u[h], _mm256_set1_epi32(0xFEFF)));
        bad = _mm256_or_si256(bad, _mm256_cmpeq_epi32(_mm256_or_si256(u[h], _mm256_set1_epi32(1)),
                                                      _mm256_set1_epi32(0xFFFF)));
        if (nul_stops)
            bad = _mm256_or_si256(bad, _mm256_cmpeq_epi32(u[h], _mm256_setzero_si256()));
    }
    if (!_mm256_testz_si256(bad, bad))
        return 0;
    __m128i lanes[4];
    unsigned len[4];
    for (int h = 0; h < 2; ++h) {
        __m256i len1;
        __m256i f = ucs4_utf8_forms(u[h], &len1);
        unsigned bit0 =
            (unsigned)_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(len1, 31)));
        unsigned bit1 =
            (unsigned)_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(len1, 30)));
        for (int l = 0; l < 2; ++l) {
            unsigned key = (bit0 >> 4 * l & 0xF) | (bit1 >> 4 * l & 0xF) << 4;
            __m128i half = l ? _mm256_extracti128_si256(f, 1) : _mm256_castsi256_si128(f);
            lanes[2 * h + l] = _mm_shuffle_epi8(
                half,
                _mm_load_si128(reinterpret_cast<const __m128i *>(UTF8_FORM_SHUFFLES.bytes[key])));
            len[2 * h + l] = UTF8_FORM_SHUFFLES.len[key];
        }
    }
    // Each lane stored whole: what runs past the last is put back.
    size_t total = len[0] + len[1] + len[2] + len[3];
    __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i *>(out + total));
    unsigned char *o = out;
    for (int k = 0; k < 4; ++k) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), lanes[k]);
        o += len[k];
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + total), after);
    return total;
}
#elif defined(__SSE2__)
// Four units read in UCS-4BE's byte order (SSE2 has no byte shuffle).
inline __m128i ucs4be_swap4(__m128i v) {
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

// Sixteen units written as UTF-8 at `out` (which has room for 80 bytes),
// when every one is plain; the bytes written, or 0 (nothing written).  The
// forms are made in vectors, then stored a word each, the bytes after the
// last put back.
inline size_t ucs4be_block_to_utf8(unsigned char *out, const unsigned char *in, bool nul_stops) {
    alignas(16) uint32_t forms[16], lens[16];
    __m128i u[4], bad = _mm_setzero_si128(), sum = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi32(1);
    for (int k = 0; k < 4; ++k) {
        u[k] = ucs4be_swap4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * k)));
        // Signed: above U+10FFFF or from 0x80000000.
        bad = _mm_or_si128(bad, _mm_cmpgt_epi32(u[k], _mm_set1_epi32(0x10FFFF)));
        bad = _mm_or_si128(bad, _mm_cmplt_epi32(u[k], zero));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi32(_mm_srli_epi32(u[k], 11), _mm_set1_epi32(0x1B)));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi32(u[k], _mm_set1_epi32(0xFEFF)));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi32(_mm_or_si128(u[k], one), _mm_set1_epi32(0xFFFF)));
        if (nul_stops)
            bad = _mm_or_si128(bad, _mm_cmpeq_epi32(u[k], zero));
    }
    if (_mm_movemask_epi8(bad) != 0)
        return 0;
    const __m128i m3f = _mm_set1_epi32(0x3F);
    for (int k = 0; k < 4; ++k) {
        __m128i v = u[k];
        __m128i two = _mm_cmpgt_epi32(v, _mm_set1_epi32(0x7F));
        __m128i three = _mm_cmpgt_epi32(v, _mm_set1_epi32(0x7FF));
        __m128i four = _mm_cmpgt_epi32(v, _mm_set1_epi32(0xFFFF));
        __m128i f =
            _mm_or_si128(_mm_or_si128(_mm_srli_epi32(v, 18),
                                      _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(v, 12), m3f), 8)),
                         _mm_or_si128(_mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(v, 6), m3f), 16),
                                      _mm_slli_epi32(_mm_and_si128(v, m3f), 24)));
        f = _mm_or_si128(f, _mm_set1_epi32((int)0x80808080u));
        // Shifted down to the length by choices of masks, the lead marked.
        __m128i g = _mm_or_si128(
            _mm_and_si128(four, f),
            _mm_andnot_si128(four, _mm_or_si128(_mm_and_si128(three, _mm_srli_epi32(f, 8)),
                                                _mm_andnot_si128(three, _mm_srli_epi32(f, 16)))));
        __m128i lead = _mm_or_si128(_mm_and_si128(two, _mm_set1_epi32(0x40)),
                                    _mm_or_si128(_mm_and_si128(three, _mm_set1_epi32(0x20)),
                                                 _mm_and_si128(four, _mm_set1_epi32(0x10))));
        g = _mm_or_si128(_mm_and_si128(two, _mm_or_si128(g, lead)), _mm_andnot_si128(two, v));
        __m128i n = _mm_sub_epi32(_mm_sub_epi32(_mm_sub_epi32(one, two), three), four);
        sum = _mm_add_epi32(sum, n);
        _mm_store_si128(reinterpret_cast<__m128i *>(forms + 4 * k), g);
        _mm_store_si128(reinterpret_cast<__m128i *>(lens + 4 * k), n);
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    size_t total = (size_t)(uint32_t)_mm_cvtsi128_si32(sum);
    unsigned char after[4];
    memcpy(after, out + total, 4);
    unsigned char *o = out;
    for (int j = 0; j < 16; ++j) {
        store_le32(o, forms[j]);
        o += lens[j];
    }
    memcpy(out + total, after, 4);
    return total;
}
#endif

// The units alone, in the byte order of UCS-4BE.
inline void ucs4be_to_utf8_span(cursor &c, bool nul_stops) {
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
#if defined(__SSE2__)
    // Room for a block, and for the 16 bytes the AVX2 kernel puts back.
    constexpr size_t UNITS = 16, WINDOW = 4 * UNITS + 16;
    while ((size_t)(end - in) >= 4 * UNITS && room >= WINDOW) {
        __m128i bytes;
        if (pack_ascii16_ucs4be(in, &bytes) && !(nul_stops && has_nul16(bytes))) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
            in += 4 * UNITS;
            out += UNITS;
            room -= UNITS;
            continue;
        }
        size_t len = ucs4be_block_to_utf8(out, in, nul_stops);
        if (len == 0)
            break; // a unit of the block needs a turn: the tail finds it
        in += 4 * UNITS;
        out += len;
        room -= len;
    }
#endif
    // The tail, one unit at a time, each written exactly.
    while (end - in >= 4) {
        uint32_t u = load_be32(in);
        if (!ucs4_plain_for_utf8(u, nul_stops))
            break;
        unsigned n;
        uint32_t f = utf8_form(u, &n);
        if (room < n)
            break;
        for (unsigned k = 0; k < n; ++k)
            out[k] = (unsigned char)(f >> 8 * k);
        in += 4;
        out += n;
        room -= n;
    }
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out = out;
    c.out_left = room;
}

inline void ucs4be_to_utf8_bulk(generic_state *st, cursor &c) {
    if (c.in_left < 4)
        return;
    // The turn's reader settles the source's byte order on every read;
    // the next turn would read what this step stops at.
    if (ucs_unsettled(st->from_enc_udata))
        set_endianness(static_cast<uint32_t *>(st->from_enc_udata), c.in);
    unsigned char *start = c.out;
    ucs4be_to_utf8_span(c, st->via_iconvstr != 0);
    if (c.out != start)
        st->saved_bytes_len = 0;
}

#endif
