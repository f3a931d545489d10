#ifndef UTF8_ISO2022KR_AVX2_H
#define UTF8_ISO2022KR_AVX2_H

// The AVX2 kernel from UTF-8 to ISO-2022-KR, run before the baseline bulk
// step (utf8_iso2022kr_bulk.h) in the builds for x86-64-v3 and above, once
// the designator is out (before it, a pair is a turn's).  A window of 64
// bytes at a time, its shape checked in vectors as utf8_pairs_avx2.h does
// (and SO, SI, ESC, which have no plain form, left to a turn).  Each group
// of 8 bytes is packed less the last byte of each three-byte character, so
// every character beyond ASCII keeps two bytes, and then widened by a
// second shuffle that puts SO or SI before each byte where the kind of
// character changes: the kind of a byte is its top bit, the same for all
// bytes of a character, so a change shows as two neighbours differing
// there, and the shift a group begins in is that of the byte before it in
// the input.  The pairs (GL bytes) are then stored over their characters'
// two bytes.  The output is the writer's, byte for byte: SO before a run of
// pairs, SI before ASCII, the shift left in the handle as the writer leaves it.

#if defined(__AVX2__)

#include <immintrin.h>
#include <string.h>

#include "conversion_loop.h"
#include "iso2022kr.h"
#include "iso2022kr_write_bulk.h"
#include "utf8_iso2022kr_index.h"
#include "utf8_keyed_index.h"
#include "utf8_pairs_avx2.h"
#include "word_access.h"

// Shuffles of 16 bytes, 8 characters' bytes then the control before each,
// that put the control before every byte a mask names.
struct iso2022kr_avx2_shift_table {
    alignas(16) unsigned char shuffle[256][16];
};
constexpr iso2022kr_avx2_shift_table make_iso2022kr_avx2_shift_table() {
    iso2022kr_avx2_shift_table t{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned k = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if (m >> i & 1)
                t.shuffle[m][k++] = (unsigned char)(8 + i);
            t.shuffle[m][k++] = (unsigned char)i;
        }
        while (k < 16)
            t.shuffle[m][k++] = 0x80;
    }
    return t;
}
inline constexpr iso2022kr_avx2_shift_table ISO2022KR_AVX2_SHIFT = make_iso2022kr_avx2_shift_table();

inline void utf8_to_iso2022kr_avx2(generic_state *st, cursor &c) {
    iso2022kr_shift &state = iso2022kr_target_shift(st);
    if (!state.designated)
        return;
    uint64_t shifted = state.shifted;
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
    const bool stop_at_nul = st->via_iconvstr != 0;
    // A window writes at most 128 bytes (a control before each of 64), and
    // its last group's store runs 16 bytes past its start: what lies past
    // its end is put back from here.
    alignas(32) unsigned char saved[160];
    const __m256i zero = _mm256_setzero_si256();

    while (end - in >= 68 && room >= sizeof saved) {
        __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
        __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 32));
        uint64_t high = utf8_avx2_mask64(v0, v1);
        // SO and SI (0x0E | 1 == 0x0F), ESC, and NUL where it ends a one-shot call.
        const __m256i si = _mm256_set1_epi8((char)ISO2022KR_SI), esc = _mm256_set1_epi8(0x1B),
                      one = _mm256_set1_epi8(1);
        __m256i x0 = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_or_si256(v0, one), si),
                                     _mm256_cmpeq_epi8(v0, esc));
        __m256i x1 = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_or_si256(v1, one), si),
                                     _mm256_cmpeq_epi8(v1, esc));
        if (stop_at_nul) {
            x0 = _mm256_or_si256(x0, _mm256_cmpeq_epi8(v0, zero));
            x1 = _mm256_or_si256(x1, _mm256_cmpeq_epi8(v1, zero));
        }
        uint64_t controls = utf8_avx2_mask64(x0, x1);
        if ((high | controls) == 0) {
            *out = ISO2022KR_SI; // overwritten below unless shifted
            out += shifted;
            room -= shifted;
            shifted = 0;
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), v0);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32), v1);
            in += 64;
            out += 64;
            room -= 64;
            continue;
        }
        utf8_avx2_shape w = utf8_avx2_shape_of(v0, v1, high, controls);
        uint64_t starts = w.starts, lead3 = w.lead3, wide = w.wide;
        bool failed = w.failed;
        unsigned stop = w.stop;
        if (stop == 0)
            break;
        uint64_t dropped = lead3 << 2;
        uint64_t kept = ~dropped;
        // Where the kind changes from the byte before (the first byte's
        // before is the shift the window begins in): only ever at a start.
        uint64_t changes = high ^ (high << 1 | shifted);
        uint64_t shifts = _bzhi_u64(changes & starts, stop);
        memcpy(saved, out, sizeof saved);
        // Each pair over its character's two bytes there, at the place `at`
        // gives; false at one without a pair, where the window then stops.
        auto put_pairs = [&](auto at) {
            while (wide != 0) {
                unsigned pos = (unsigned)_tzcnt_u64(wide);
                wide = _blsr_u64(wide);
                uint32_t w = load_be32(in + pos);
                uint32_t value = UTF8_ISO2022KR_INDEX.lookup(w >> UTF8_LEADS.shift[w >> 24]);
                if (value - 0x100 > 0xFFFFu - 0x100) { // no pair: the baseline's
                    stop = pos;
                    return false;
                }
                store_le16(out + at(pos), (uint16_t)value);
            }
            return true;
        };
        if ((shifts >> 1) == 0) {
            // One kind of character (as in a run of Hangul): at most a
            // control before the first, then the bytes packed as they are.
            unsigned first = (unsigned)(shifts & 1);
            *out = (unsigned char)(ISO2022KR_SI - (high & 1)); // else overwritten
            unsigned char *o = out + first;
            for (unsigned g = 0; 8 * g < stop; ++g) {
                unsigned m = (unsigned)(kept >> 8 * g) & 0xFF;
                __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + 8 * g));
                __m128i shuffle = _mm_cvtsi64_si128((long long)UTF8_AVX2_PACK.shuffle[m]);
                _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_shuffle_epi8(bytes, shuffle));
                o += __builtin_popcount(m);
            }
            failed |= !put_pairs([&](unsigned pos) {
                return first + pos - (unsigned)_mm_popcnt_u64(_bzhi_u64(dropped, pos));
            });
        } else {
            unsigned char *o = out;
            const __m128i so_si = _mm_set1_epi8((char)ISO2022KR_SI);
            for (unsigned g = 0; 8 * g < stop; ++g) {
                unsigned m = (unsigned)(kept >> 8 * g) & 0xFF;
                __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + 8 * g));
                __m128i shuffle = _mm_cvtsi64_si128((long long)UTF8_AVX2_PACK.shuffle[m]);
                __m128i packed = _mm_shuffle_epi8(bytes, shuffle);
                // SO before a byte beyond ASCII, SI before ASCII.
                __m128i control = _mm_add_epi8(so_si, _mm_cmplt_epi8(packed, _mm_setzero_si128()));
                unsigned hp = (unsigned)_mm_movemask_epi8(packed) & 0xFF;
                unsigned before = g == 0 ? (unsigned)shifted : (unsigned)(high >> (8 * g - 1)) & 1;
                unsigned t =
                    (hp ^ (hp << 1 | before)) & _bzhi_u32(0xFF, (unsigned)__builtin_popcount(m));
                __m128i both = _mm_unpacklo_epi64(packed, control);
                __m128i order = _mm_load_si128(
                    reinterpret_cast<const __m128i *>(ISO2022KR_AVX2_SHIFT.shuffle[t]));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_shuffle_epi8(both, order));
                o += __builtin_popcount(m) + __builtin_popcount(t);
            }
            // The output position of input byte `pos`, a start: the bytes
            // kept before it and a control before each change up to it.
            failed |= !put_pairs([&](unsigned pos) {
                return pos - (unsigned)_mm_popcnt_u64(_bzhi_u64(dropped, pos)) +
                       (unsigned)_mm_popcnt_u64(_bzhi_u64(shifts, pos + 1));
            });
        }
        // Past the last character as it was: the controls counted to the
        // byte before the stop, the stop being a start.
        unsigned char *o = out + (stop - (unsigned)_mm_popcnt_u64(_bzhi_u64(dropped, stop)) +
                                  (unsigned)_mm_popcnt_u64(_bzhi_u64(shifts, stop)));
        // (Without a failed lookup the last group's store began by there.)
        if (failed)
            memcpy(o, saved + (o - out), sizeof saved - (size_t)(o - out));
        else
            memcpy(o, saved + (o - out), 16);
        if (stop > 0)
            shifted = high >> (stop - 1) & 1;
        room -= (size_t)(o - out);
        out = o;
        in += stop;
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
