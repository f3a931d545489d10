#ifndef UTF8_PAIRS_AVX512_H
#define UTF8_PAIRS_AVX512_H

// The AVX-512 (VBMI2) kernel of the loops from UTF-8 to a two-byte encoding,
// run before the baseline bulk step (utf8_pairs_bulk.h) where the CPU has
// it.  A block of 64 bytes at a time: the bytes that are no continuation
// bytes start characters; their first three bytes and positions are
// compressed into vectors, checked together (the lead's length against the
// distance to the next start, no overlong form) and decoded in 16-bit lanes.
// ASCII needs no lookup; the codes of the other characters, at most sixteen
// a block, are compressed together, moved to general registers and looked up
// one by one in the mapping's flat table, then expanded back.  The characters before the
// first that fails are compressed into the output and stored under a mask,
// so that not a byte past them is touched.  A failing character is left
// where it is: to the baseline step, which hands it to a full turn of the
// engine's loop.

#if defined(__x86_64__)

#include <immintrin.h>

#include "bmp_index.h"
#include "conversion_loop.h"
#include "loop_cpu_level.h"

namespace utf8_avx512 {
alignas(64) inline constexpr unsigned char IOTA[64 + 64] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64};

// The kernel's constants, made once.  GCC would otherwise make each anew
// in every block from an immediate, which costs a tenth of the time.
struct constants {
    __m512i c0, sixty_four, c2, thirty, f0, e0, one, two, three;
    __m512i six_bits, five_bits, four_bits, first_three_byte;

    __attribute__((target(LOOP_TARGET_AVX512_VBMI2))) constants()
        : c0(_mm512_set1_epi8((char)0xC0)), sixty_four(_mm512_set1_epi8(64)),
          c2(_mm512_set1_epi8((char)0xC2)), thirty(_mm512_set1_epi8(0x1E)),
          f0(_mm512_set1_epi8((char)0xF0)), e0(_mm512_set1_epi8((char)0xE0)),
          one(_mm512_set1_epi8(1)), two(_mm512_set1_epi8(2)), three(_mm512_set1_epi8(3)),
          six_bits(_mm512_set1_epi16(0x3F)), five_bits(_mm512_set1_epi16(0x1F)),
          four_bits(_mm512_set1_epi16(0x0F)), first_three_byte(_mm512_set1_epi16(0x800)) {}

    // An empty statement that claims to change them, so that they stay in
    // registers instead.
    __attribute__((target(LOOP_TARGET_AVX512_VBMI2), always_inline)) void keep_in_registers() {
        __asm__(""
                : "+v"(c0), "+v"(sixty_four), "+v"(c2), "+v"(thirty), "+v"(f0), "+v"(e0), "+v"(one),
                  "+v"(two), "+v"(three));
        __asm__("" : "+v"(six_bits), "+v"(five_bits), "+v"(four_bits), "+v"(first_three_byte));
    }
};
} // namespace utf8_avx512

// GCC 12's intrinsics start some results from an "undefined" vector that
// its own flow analysis then calls uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Sixteen codes looked up one by one, in general registers: they leave the
// vector in 64-bit pieces, their values come back inserted word by word
// (a vector stored to memory is not read back in pieces without waiting,
// and two gathers cost as much).
template <const bmp_gather_table &Table>
__attribute__((target(LOOP_TARGET_AVX512_VBMI2), always_inline)) inline __m256i
look_up_sixteen(__m256i codes) {
    __m128i c0 = _mm256_castsi256_si128(codes), c1 = _mm256_extracti128_si256(codes, 1);
    uint64_t q[4] = {(uint64_t)_mm_cvtsi128_si64(c0), (uint64_t)_mm_extract_epi64(c0, 1),
                     (uint64_t)_mm_cvtsi128_si64(c1), (uint64_t)_mm_extract_epi64(c1, 1)};
    // Two chains of insertions, so that each waits on half as many.
    __m128i r0 = _mm_cvtsi32_si128(Table.value[q[0] & 0xFFFF]);
    __m128i r1 = _mm_cvtsi32_si128(Table.value[q[2] & 0xFFFF]);
#define ICV_INSERT(lane, word, shift)                                                              \
    r0 = _mm_insert_epi16(r0, Table.value[q[word] >> (shift)&0xFFFF], lane);                       \
    r1 = _mm_insert_epi16(r1, Table.value[q[word + 2] >> (shift)&0xFFFF], lane)
    ICV_INSERT(1, 0, 16);
    ICV_INSERT(2, 0, 32);
    ICV_INSERT(3, 0, 48);
    ICV_INSERT(4, 1, 0);
    ICV_INSERT(5, 1, 16);
    ICV_INSERT(6, 1, 32);
    ICV_INSERT(7, 1, 48);
#undef ICV_INSERT
    return _mm256_inserti128_si256(_mm256_castsi128_si256(r0), r1, 1);
}

template <const bmp_gather_table &Table>
__attribute__((target(LOOP_TARGET_AVX512_VBMI2))) void utf8_to_pairs_avx512(generic_state *st,
                                                                            cursor &c) {
    using namespace utf8_avx512;
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
    const __m512i iota = _mm512_load_si512(IOTA);
    const __m512i next = _mm512_loadu_si512(IOTA + 1);
    const __m512i zero = _mm512_setzero_si512();
    // A lead above it begins a one-byte character: NUL is one but where a
    // NUL ends a one-shot conversion.
    const bool nul_plain = !st->via_iconvstr;
    const __m512i nul_lead = nul_plain ? _mm512_set1_epi8(-1) : zero;
    constants k;

    // A load of 64 bytes; at most 32 characters a block, two bytes each.
    while (end - in >= 64 && room >= 64) {
        k.keep_in_registers();
        __m512i v0 = _mm512_loadu_si512(in);
        if ((_mm512_movepi8_mask(v0) | (nul_plain ? 0 : _mm512_testn_epi8_mask(v0, v0))) == 0) {
            _mm512_storeu_si512(out, v0); // ASCII, and no NUL a turn must take
            in += 64;
            out += 64;
            room -= 64;
            continue;
        }
        uint64_t starts = _mm512_cmpge_epi8_mask(v0, k.c0); // signed
        if ((starts & 1) == 0)
            break; // a stray continuation byte: a turn's
        __m512i position = _mm512_mask_compress_epi8(k.sixty_four, starts, iota);
        __m512i length = _mm512_sub_epi8(_mm512_permutexvar_epi8(next, position), position);
        // The bytes at each start and the two after it (past the block they
        // wrap around, for characters that are not meant for it anyway).
        __m512i b0 =
            _mm512_maskz_permutexvar_epi8(_bzhi_u64(~0ull, _mm_popcnt_u64(starts)), position, v0);
        __m512i b1 = _mm512_permutexvar_epi8(_mm512_add_epi8(position, k.one), v0);
        __m512i b2 = _mm512_permutexvar_epi8(_mm512_add_epi8(position, k.two), v0);

        // What each lead promises: 1 for 0x01-0x7F (and 0x00 but in a
        // one-shot conversion), 2 for 0xC2-0xDF, 3 for 0xE0-0xEF, nothing
        // for the rest (four-byte leads among them, for a turn).
        __mmask64 one = _mm512_cmpgt_epi8_mask(b0, nul_lead);
        __mmask64 two = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(b0, k.c2), k.thirty);
        __mmask64 three = _mm512_cmpeq_epi8_mask(_mm512_and_si512(b0, k.f0), k.e0);
        __m512i promised = _mm512_mask_mov_epi8(
            _mm512_mask_mov_epi8(_mm512_maskz_mov_epi8(one, k.one), two, k.two), three, k.three);
        uint32_t kept = (uint32_t)(_mm512_cmpeq_epi8_mask(length, promised) & (one | two | three));

        // The first 32 characters decoded in 16-bit lanes.
        __m512i w0 = _mm512_cvtepu8_epi16(_mm512_castsi512_si256(b0));
        __m512i w1 = _mm512_and_si512(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(b1)), k.six_bits);
        __m512i w2 = _mm512_and_si512(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(b2)), k.six_bits);
        __m512i cp2 = _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(w0, k.five_bits), 6), w1);
        __m512i cp3 = _mm512_or_si512(
            _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(w0, k.four_bits), 12),
                            _mm512_slli_epi16(w1, 6)),
            w2);
        __m512i code = _mm512_mask_blend_epi16((__mmask32)two, w0, cp2);
        code = _mm512_mask_blend_epi16((__mmask32)three, code, cp3);
        kept &= ~((uint32_t)three & _mm512_cmplt_epu16_mask(code, k.first_three_byte)); // overlong

        // The characters meant for the block: up to 32 of those that start
        // before byte 62 (the last ones that surely end inside it), and no
        // more than sixteen to look up.  Where the input goes on depends on
        // the starts alone, so that the next block need not wait for the
        // lookups.
        uint32_t wide = (uint32_t)(two | three);
        unsigned meant = (unsigned)_mm_popcnt_u64(starts & ((1ull << 62) - 1));
        unsigned sixteen_wide = _tzcnt_u32(_pdep_u32(1u << 16, wide)); // 32: fewer
        meant = meant < 32 ? meant : 32;
        meant = meant < sixteen_wide ? meant : sixteen_wide;
        wide = _bzhi_u32(wide, meant);

        // Surrogates and codes the target lacks find 0.
        __m256i found =
            look_up_sixteen<Table>(_mm512_castsi512_si256(_mm512_maskz_compress_epi16(wide, code)));
        __m512i bytes = _mm512_mask_expand_epi16(code, wide, _mm512_castsi256_si512(found));
        kept &= _mm512_test_epi16_mask(bytes, bytes) | (uint32_t)one; // a NUL is 0 too

        unsigned done = meant;
        bool failed = _bzhi_u32(~kept, meant) != 0;
        if (__builtin_expect(failed, 0)) // a character that fails inside the block: a turn's
            done = _tzcnt_u32(~kept);
        bytes = _mm512_maskz_mov_epi16(_bzhi_u32(~0u, done), bytes);
        // Every byte of a character's form is non-zero, every unused one 0,
        // but for a NUL's: the low byte of each one-byte character is used.
        __mmask64 used = _mm512_test_epi8_mask(bytes, bytes) |
                         _pdep_u64(_bzhi_u32((uint32_t)one, done), 0x5555555555555555ull);
        unsigned written = (unsigned)_mm_popcnt_u64(used);
        _mm512_mask_storeu_epi8(out, _bzhi_u64(~0ull, written),
                                _mm512_maskz_compress_epi8(used, bytes));
        out += written;
        room -= written;
        if (__builtin_expect(failed, 0)) {
            in += _tzcnt_u64(_pdep_u64(1ull << done, starts));
            break;
        }
        in += _tzcnt_u64(_pdep_u64(1ull << meant, starts)); // 64: past the last
    }
    if (out != c.out)
        st->saved_bytes_len = 0;
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out = out;
    c.out_left = room;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

#endif
