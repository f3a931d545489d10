#ifndef UCS4BE_ISO2022KR_AVX2_H
#define UCS4BE_ISO2022KR_AVX2_H

// The AVX2 kernel from UCS-4 (big-endian units) to ISO-2022-KR, run before
// the baseline bulk step (ucs4be_iso2022kr_bulk.h) in the builds for
// x86-64-v3 and above, once the designator is out (before it, a pair is a
// turn's).  A window of 32 units at a time: which are ASCII with a plain
// form, and which are beyond ASCII, is found in vectors; each group of four
// units is laid down by one shuffle keyed by their kinds and the kind before
// them, which puts SO or SI wherever the kind changes, each ASCII byte in
// place and two placeholder bytes for each pair; then each unit beyond
// ASCII is looked up in the dense index and its pair stored over its
// placeholders.  A unit without a plain form, and everything after it, is
// left to the baseline step, which hands it to a full turn.  The output and
// the shift left in the handle are the writer's, byte for byte.

#if defined(__AVX2__)

#include <immintrin.h>
#include <string.h>

#include "conversion_loop.h"
#include "iso2022kr.h"
#include "iso2022kr_write_bulk.h"
#include "iso2022kr_write_index.h"
#include "word_access.h"

// For four units as loaded (big-endian, so the low byte of each is its last
// byte) with SO and SI put into bytes 1 and 2 of each, keyed by the four
// kinds (bit i: unit i is a pair) and the kind before them (bit 4): the
// shuffle that writes them, and how many bytes it writes.
struct iso2022kr_avx2_unit_table {
    alignas(16) unsigned char shuffle[32][16];
    unsigned char len[32];
};
constexpr iso2022kr_avx2_unit_table make_iso2022kr_avx2_unit_table() {
    iso2022kr_avx2_unit_table t{};
    for (unsigned key = 0; key < 32; ++key) {
        unsigned k = 0, before = key >> 4;
        for (unsigned i = 0; i < 4; ++i) {
            unsigned pair = key >> i & 1;
            if (pair != before)
                t.shuffle[key][k++] = (unsigned char)(4 * i + (pair ? 1 : 2));
            t.shuffle[key][k++] = (unsigned char)(4 * i + 3);
            if (pair)
                t.shuffle[key][k++] = (unsigned char)(4 * i + 3);
            before = pair;
        }
        t.len[key] = (unsigned char)k;
        while (k < 16)
            t.shuffle[key][k++] = 0x80;
    }
    return t;
}
inline constexpr iso2022kr_avx2_unit_table ISO2022KR_AVX2_UNITS = make_iso2022kr_avx2_unit_table();

// Bit i for each 32-bit lane i of four vectors of eight whose top bit is set.
inline uint32_t ucs4_avx2_mask32(const __m256i v[4]) {
    uint32_t m = 0;
    for (int k = 0; k < 4; ++k)
        m |= (uint32_t)_mm256_movemask_ps(_mm256_castsi256_ps(v[k])) << 8 * k;
    return m;
}

inline void ucs4be_to_iso2022kr_avx2(generic_state *st, cursor &c) {
    iso2022kr_shift &state = iso2022kr_target_shift(st);
    if (!state.designated)
        return;
    constexpr unsigned UNITS = 32;
    uint32_t shifted = state.shifted;
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
    const bool stop_at_nul = st->via_iconvstr != 0;
    // A window writes at most 96 bytes, its last group's store 16 bytes
    // from where that group begins: what lies past its end is put back
    // from here.
    alignas(32) unsigned char saved[128];

    while ((size_t)(end - in) >= 4 * UNITS && room >= sizeof saved) {
        __m256i v[4], above[4], odd[4];
        // As loaded, a unit's bytes are reversed: ASCII is its top byte alone.
        const __m256i not_ascii = _mm256_set1_epi32((int)0x80FFFFFFu);
        const __m256i zero = _mm256_setzero_si256();
        for (int k = 0; k < 4; ++k)
            v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 32 * k));
        __m256i any = _mm256_or_si256(_mm256_or_si256(v[0], v[1]), _mm256_or_si256(v[2], v[3]));
        if (_mm256_testz_si256(any, not_ascii)) {
            // 32 ASCII bytes, the top byte of each unit, in order.
            __m256i b[4];
            for (int k = 0; k < 4; ++k)
                b[k] = _mm256_srli_epi32(v[k], 24);
            __m256i w = _mm256_packus_epi16(_mm256_packus_epi32(b[0], b[1]),
                                            _mm256_packus_epi32(b[2], b[3]));
            w = _mm256_permutevar8x32_epi32(w, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
            // SO and SI (0x0E | 1 == 0x0F), ESC, NUL where it ends a one-shot call.
            __m256i x = _mm256_or_si256(
                _mm256_cmpeq_epi8(_mm256_or_si256(w, _mm256_set1_epi8(1)),
                                  _mm256_set1_epi8((char)ISO2022KR_SI)),
                _mm256_cmpeq_epi8(w, _mm256_set1_epi8(0x1B)));
            if (stop_at_nul)
                x = _mm256_or_si256(x, _mm256_cmpeq_epi8(w, zero));
            if (_mm256_testz_si256(x, x)) {
                *out = ISO2022KR_SI; // overwritten below unless shifted
                out += shifted;
                room -= shifted;
                shifted = 0;
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), w);
                in += 4 * UNITS;
                out += UNITS;
                room -= UNITS;
                continue;
            }
        }
        for (int k = 0; k < 4; ++k) {
            above[k] = _mm256_xor_si256(
                _mm256_cmpeq_epi32(_mm256_and_si256(v[k], not_ascii), zero),
                _mm256_set1_epi32(-1));
            // SO, SI, ESC and the NUL as above, in a unit.
            __m256i x = _mm256_or_si256(
                _mm256_cmpeq_epi32(_mm256_or_si256(v[k], _mm256_set1_epi32(0x01000000)),
                                   _mm256_set1_epi32(0x0F000000)),
                _mm256_cmpeq_epi32(v[k], _mm256_set1_epi32(0x1B000000)));
            if (stop_at_nul)
                x = _mm256_or_si256(x, _mm256_cmpeq_epi32(v[k], zero));
            odd[k] = x;
        }
        uint32_t pairs = ucs4_avx2_mask32(above), bad = ucs4_avx2_mask32(odd);
        unsigned stop = bad != 0 ? (unsigned)_tzcnt_u32(bad) : UNITS;
        if (stop == 0)
            break;
        bool failed = stop != UNITS;
        uint32_t changes = pairs ^ (pairs << 1 | shifted);
        memcpy(saved, out, sizeof saved);
        // Each pair over its placeholders, at the place `at` gives; false at
        // a unit without a pair, where the window then stops.
        uint32_t todo = _bzhi_u32(pairs, stop);
        auto put_pairs = [&](auto at) {
            while (todo != 0) {
                unsigned i = (unsigned)_tzcnt_u32(todo);
                todo = _blsr_u32(todo);
                uint32_t value = ISO2022KR_WRITE_INDEX.lookup(load_be32(in + 4 * i));
                if (value - 0x100 > 0xFFFFu - 0x100) { // no pair: the baseline's
                    stop = i;
                    return false;
                }
                store_le16(out + at(i), (uint16_t)value);
            }
            return true;
        };
        if (todo == _bzhi_u32(~0u, stop)) {
            // Pairs only (as in a run of Hangul): an SO first if unshifted,
            // and nothing to lay down but the pairs.
            unsigned first = !shifted;
            *out = ISO2022KR_SO; // else overwritten
            failed |= !put_pairs([&](unsigned i) { return first + 2 * i; });
        } else {
            unsigned char *o = out;
            const __m128i last_byte = _mm_set1_epi32((int)0xFF000000u);
            const __m128i controls =
                _mm_set1_epi32((int)ISO2022KR_SO << 8 | (int)ISO2022KR_SI << 16);
            for (unsigned g = 0; 4 * g < stop; ++g) {
                __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * g));
                __m128i src = _mm_or_si128(_mm_and_si128(units, last_byte), controls);
                unsigned before = g == 0 ? shifted : pairs >> (4 * g - 1) & 1;
                unsigned key = (pairs >> 4 * g & 0xF) | before << 4;
                __m128i order = _mm_load_si128(
                    reinterpret_cast<const __m128i *>(ISO2022KR_AVX2_UNITS.shuffle[key]));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_shuffle_epi8(src, order));
                o += ISO2022KR_AVX2_UNITS.len[key];
            }
            // The output position of unit i: a byte for each unit before
            // it, a second for each pair, a control before each change up
            // to it.
            failed |= !put_pairs([&](unsigned i) {
                return i + (unsigned)_mm_popcnt_u32(_bzhi_u32(pairs, i)) +
                       (unsigned)_mm_popcnt_u32(_bzhi_u32(changes, i + 1));
            });
        }
        unsigned char *o = out + stop + (unsigned)_mm_popcnt_u32(_bzhi_u32(pairs, stop)) +
            (unsigned)_mm_popcnt_u32(_bzhi_u32(changes, stop));
        // Past the last unit as it was.  (Without a failed lookup the last
        // store began by there.)
        if (failed)
            memcpy(o, saved + (o - out), sizeof saved - (size_t)(o - out));
        else
            memcpy(o, saved + (o - out), 16);
        if (stop > 0)
            shifted = pairs >> (stop - 1) & 1;
        room -= (size_t)(o - out);
        out = o;
        in += 4 * stop;
        if (failed)
            break;
    }
    state.shifted = shifted != 0;
    if (out != c.out)
        st->saved_bytes_len = 0;
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out = out;
    c.out_left = room;
}

#endif

#endif
