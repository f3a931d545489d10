#ifndef PAIRS_UCS4BE_AVX2_H
#define PAIRS_UCS4BE_AVX2_H

// The AVX2 bulk step of a two-byte encoding whose leads are high bytes
// (EUC-KR, CP949, JOHAB) to UCS-4BE, in three passes over a span of up to
// SPAN_BLOCKS blocks of 32 bytes, each starting at a character boundary:
//   1. per block, in vectors: the kind of block (ASCII, sixteen pairs, or
//      mixed) and, for a block with pairs, sixteen keys b0 << 8 | b1, one a
//      16-bit slot; a pair's lead is at one of the slot's two bytes (leads
//      are never next to each other), a slot without one gets key 0;
//   2. every slot's key looked up in the dense index, one plain load each,
//      in a loop without branches;
//   3. per block, the values checked (a pair's key has its lead's top bit
//      set, so a slot whose key is not 0 and whose value is 0 holds a pair a
//      turn must handle) and the characters written: each group of 8 input
//      bytes and its four slots, side by side in one register, are
//      shuffled into UCS-4BE by a table keyed by where characters begin in
//      the group and whether the byte after it begins one (a character
//      start followed by a byte that starts none is a lead, whatever its
//      trail; ASCII otherwise).
// The encoding's traits K give the index (K::index, keyed b0 << 8 | b1, 0
// for anything a turn must handle), where characters begin in a block
// (K::starts), and what takes a block the passes cannot (K::exact, true to
// go on; K::finish for the tail).  S is a span of the caller's with the
// members in, end, out, room and stop_at_nul.  Nothing is written past the
// last character converted: a group's shuffle writes 32 bytes, and what it
// wrote past the block's last character is put back.  No gathers (slow on
// CPUs with the gather mitigation) and no PDEP/PEXT (microcoded on some
// CPUs of this level).  Everything has internal linkage: the kernel files
// compile this at their own CPU level.

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace {

namespace pairs_avx2 {

inline uint32_t be32_at(const unsigned char *in) {
    uint32_t word;
    memcpy(&word, in, 4);
#if __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
    word = __builtin_bswap32(word);
#endif
    return word;
}

inline void put_be32(unsigned char *out, uint32_t code) {
#if __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
    code = __builtin_bswap32(code);
#endif
    memcpy(out, &code, 4);
}

template <class S> bool stop_span(S &s, const unsigned char *in, unsigned char *out, size_t room) {
    s.in = in;
    s.out = out;
    s.room = room;
    return false;
}

// 32 ASCII bytes become 128 output bytes.
inline void widen32(const unsigned char *in, unsigned char *out) {
    for (int k = 0; k < 4; ++k) {
        __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + 8 * k));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32 * k),
                            _mm256_slli_epi32(_mm256_cvtepu8_epi32(v), 24));
    }
}


// Two blocks a span measured fastest (CPython's text 1906, 2111, 1934,
// 1932 and 1857 MiB/s for 1, 2, 3, 4 and 8): the lookups of one block
// overlap the shuffles of the other without the span's work growing out of
// the registers.
constexpr int SPAN_BLOCKS = 2;

// Keyed by bits 0-7: which of the group's 8 bytes begin a character, bit 8:
// whether the byte after the group does.  A byte that begins a character
// is a lead when the next byte does not (its trail), ASCII otherwise.  The
// source register holds the group's bytes at 0-7 and its slots' values,
// little-endian, at 8-15; the shuffle runs in both 128-bit lanes of that
// register, characters 0-3 of the group from the low lane, 4-7 from the
// high one.
struct group_shuffles {
    alignas(32) unsigned char control[512][32];
};

constexpr group_shuffles make_group_shuffles() {
    group_shuffles t{};
    for (unsigned key = 0; key < 512; ++key) {
        for (int k = 0; k < 32; ++k)
            t.control[key][k] = 0x80;
        int c = 0;
        for (int i = 0; i < 8; ++i) {
            if (!(key >> i & 1))
                continue;
            unsigned char *o = t.control[key] + 4 * c;
            if (key >> (i + 1) & 1) {
                o[3] = (unsigned char)i;
            } else {
                int slot = i >> 1;
                o[2] = (unsigned char)(8 + 2 * slot + 1);
                o[3] = (unsigned char)(8 + 2 * slot);
            }
            ++c;
        }
    }
    return t;
}

inline constexpr group_shuffles GROUP_SHUFFLES = make_group_shuffles();

enum block_kind : uint8_t { ascii_block, pair_block, mixed_block };

struct block_info {
    const unsigned char *in;
    uint32_t out;    // output bytes of the span before this block
    uint32_t starts; // mixed: where characters begin
    uint32_t after;  // mixed: whether the byte after the block begins one
    uint32_t slot;   // the block's first slot
    block_kind kind;
};

inline __m256i load32(const unsigned char *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

inline void store32(unsigned char *p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
}

// Swaps the bytes of every 16-bit lane: b0 b1 becomes the key b0 << 8 | b1.
inline __m256i swap16(__m256i v) {
    const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1,
                                          0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    return _mm256_shuffle_epi8(v, swap);
}

// A byte of all ones for every bit of `bits`.
inline __m256i byte_mask(uint32_t bits) {
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                            2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i bit = _mm256_set1_epi64x((long long)0x8040201008040201ull);
    __m256i b = _mm256_shuffle_epi8(_mm256_set1_epi32((int)bits), spread);
    return _mm256_cmpeq_epi8(_mm256_and_si256(b, bit), bit);
}

// The sixteen slots' keys of the block at p whose pairs begin at `leads`.
inline __m256i slot_keys(const unsigned char *p, __m256i v, uint32_t leads) {
    __m256i even = swap16(v), odd = swap16(load32(p + 1));
    __m256i lead = byte_mask(leads);
    __m256i lead_even = _mm256_srai_epi16(_mm256_slli_epi16(lead, 8), 15);
    __m256i lead_odd = _mm256_srai_epi16(lead, 15);
    return _mm256_or_si256(_mm256_and_si256(even, lead_even), _mm256_and_si256(odd, lead_odd));
}

// One group: source s (bytes and values in both lanes), table key offset.
inline void write_group(unsigned char *o, __m256i s, uint32_t key) {
    __m256i control = _mm256_load_si256(reinterpret_cast<const __m256i *>(GROUP_SHUFFLES.control[key]));
    store32(o, _mm256_shuffle_epi8(s, control));
}

// Writes a mixed block whose slots' values are `values`.
inline void write_mixed(const block_info &b, __m256i values, unsigned char *o) {
    uint32_t starts = b.starts;
    uint64_t keys = (uint64_t)starts | (uint64_t)b.after << 32;
    unsigned c1 = (unsigned)__builtin_popcount(starts & 0xFF);
    unsigned c2 = (unsigned)__builtin_popcount(starts & 0xFFFF);
    unsigned c3 = (unsigned)__builtin_popcount(starts & 0xFFFFFF);
    unsigned n = (unsigned)__builtin_popcount(starts);
    __m256i tail = load32(o + 4 * n);
    __m256i v = load32(b.in);
    __m256i lo = _mm256_unpacklo_epi64(v, values); // groups 0 and 2
    __m256i hi = _mm256_unpackhi_epi64(v, values); // groups 1 and 3
    write_group(o, _mm256_permute4x64_epi64(lo, 0x44), (uint32_t)keys & 0x1FF);
    write_group(o + 4 * c1, _mm256_permute4x64_epi64(hi, 0x44), (uint32_t)(keys >> 8) & 0x1FF);
    write_group(o + 4 * c2, _mm256_permute4x64_epi64(lo, 0xEE), (uint32_t)(keys >> 16) & 0x1FF);
    write_group(o + 4 * c3, _mm256_permute4x64_epi64(hi, 0xEE), (uint32_t)(keys >> 24) & 0x1FF);
    store32(o + 4 * n, tail);
}

// Sixteen pairs' values, little-endian 16-bit, to 64 bytes of UCS-4BE.
inline void write_pairs(__m256i values, unsigned char *o) {
    const __m256i to_be = _mm256_setr_epi8(-128, -128, 1, 0, -128, -128, 3, 2, -128, -128, 5, 4,
                                           -128, -128, 7, 6, -128, -128, 1, 0, -128, -128, 3, 2,
                                           -128, -128, 5, 4, -128, -128, 7, 6);
    store32(o, _mm256_shuffle_epi8(_mm256_permute4x64_epi64(values, 0x50), to_be));
    store32(o + 32, _mm256_shuffle_epi8(_mm256_permute4x64_epi64(values, 0xFA), to_be));
}

// Why pass 1 ended a span: it is full; the next block goes to K::exact;
// too little input or room is left; a run of ASCII blocks or of
// pair blocks begins, which their own loops take faster.
enum class span_end { full, exact, tail, ascii, pairs };

// All-ASCII blocks from s.in on.
template <bool StopAtNul, class S> void widen_ascii_run(S &s) {
    const unsigned char *in = s.in;
    unsigned char *out = s.out;
    size_t room = s.room;
    while (s.end - in >= 32 && room >= 128) {
        __m256i v = load32(in);
        if (_mm256_movemask_epi8(v) != 0 ||
            (StopAtNul && _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())) != 0))
            break;
        widen32(in, out);
        in += 32;
        out += 128;
        room -= 128;
    }
    s.in = in;
    s.out = out;
    s.room = room;
}

// N pairs at `in`, two keys a load; false, with s in front of it, at a
// pair a turn must handle.
template <class K, int N, class S>
inline bool convert_pairs(S &s, const unsigned char *in, unsigned char *out, size_t room) {
#pragma GCC unroll 32
    for (int k = 0; k < N; k += 2) {
        uint32_t both = be32_at(in + 2 * k);
        uint32_t u0 = K::index[both >> 16];
        if (u0 == 0)
            return stop_span(s, in + 2 * k, out + 4 * k, room - 4 * (size_t)k);
        put_be32(out + 4 * k, u0);
        uint32_t u1 = K::index[both & 0xFFFF];
        if (u1 == 0)
            return stop_span(s, in + 2 * k + 2, out + 4 * k + 4, room - 4 * (size_t)k - 4);
        put_be32(out + 4 * k + 4, u1);
    }
    return true;
}

inline bool all_high(const unsigned char *in) {
    return (uint32_t)_mm256_movemask_epi8(load32(in)) == 0xFFFFFFFFu;
}

// Blocks of pairs from s.in on, 64 bytes at a time while they last (4-8 %
// faster on Hangul than 32), then 32.  False when a pair needs a turn.
// (Tried and slower, 3100-4040 against 4270 MiB/s at 1 MiB of Hangul: the
// pairs through the passes; a table of each pair's UCS-4BE word, stored
// without a test, with one test a block.)
template <class K, class S> inline bool convert_pair_run(S &s) {
    const unsigned char *in = s.in;
    unsigned char *out = s.out;
    size_t room = s.room;
    while (s.end - in >= 64 && room >= 128 && all_high(in) && all_high(in + 32)) {
        if (!convert_pairs<K, 32>(s, in, out, room))
            return false;
        in += 64;
        out += 128;
        room -= 128;
    }
    while (s.end - in >= 32 && room >= 64 && all_high(in)) {
        if (!convert_pairs<K, 16>(s, in, out, room))
            return false;
        in += 32;
        out += 64;
        room -= 64;
    }
    s.in = in;
    s.out = out;
    s.room = room;
    return true;
}

template <class K, bool StopAtNul, class S> void convert_spans(S &s) {
    alignas(32) uint16_t keys[SPAN_BLOCKS * 16];
    alignas(32) uint16_t values[SPAN_BLOCKS * 16];
    block_info blocks[SPAN_BLOCKS];
    const uint16_t *index = K::index;
    for (;;) {
        // Pass 1.
        const unsigned char *p = s.in;
        size_t used = 0;
        int nb = 0;
        uint32_t slots = 0;
        span_end why = span_end::full;
        // 33 readable bytes: a pair may begin at the block's last byte.
        // Room for the block's 128 bytes and the 32 a shuffle may write on.
        for (; nb < SPAN_BLOCKS; ++nb) {
            if (s.end - p < 33 || s.room - used < 160) {
                why = span_end::tail;
                break;
            }
            __m256i v = load32(p);
            if (StopAtNul && _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())) != 0) {
                why = span_end::exact;
                break;
            }
            uint32_t high = (uint32_t)_mm256_movemask_epi8(v);
            if (nb == 0 && (high == 0 || high == 0xFFFFFFFFu)) {
                why = high == 0 ? span_end::ascii : span_end::pairs;
                break;
            }
            block_info &b = blocks[nb];
            b.in = p;
            b.out = (uint32_t)used;
            b.slot = slots;
            if (high == 0) {
                b.kind = ascii_block;
                p += 32;
                used += 128;
                continue;
            }
            slots += 16;
            if (high == 0xFFFFFFFFu) {
                b.kind = pair_block;
                _mm256_store_si256(reinterpret_cast<__m256i *>(keys + b.slot), swap16(v));
                p += 32;
                used += 64;
                continue;
            }
            uint64_t leads;
            uint32_t starts = K::starts(high, &leads);
            if (starts == 0x55555555u) {
                // Sixteen pairs with trails among the ASCII bytes (JOHAB's
                // Hangul): as a block of pairs.
                b.kind = pair_block;
                _mm256_store_si256(reinterpret_cast<__m256i *>(keys + b.slot), swap16(v));
                p += 32;
                used += 64;
                continue;
            }
            uint32_t last_lead = (uint32_t)(leads >> 31) & 1;
            b.kind = mixed_block;
            b.starts = starts;
            b.after = last_lead ^ 1;
            _mm256_store_si256(reinterpret_cast<__m256i *>(keys + b.slot),
                               slot_keys(p, v, (uint32_t)leads));
            p += 32 + last_lead;
            used += 4 * (size_t)__builtin_popcount(starts);
        }
        // Pass 2.
        // Four keys a load: loads are what the CPU runs out of first.  (The
        // empty statements keep the compiler from gathers, slow on many
        // CPUs, and from merging the values with shifts into wider stores.)
        for (uint32_t k = 0; k < slots; k += 4) {
            uint64_t four;
            memcpy(&four, keys + k, 8);
            values[k] = index[four & 0xFFFF];
            __asm__("" ::: "memory");
            values[k + 1] = index[four >> 16 & 0xFFFF];
            __asm__("" ::: "memory");
            values[k + 2] = index[four >> 32 & 0xFFFF];
            __asm__("" ::: "memory");
            values[k + 3] = index[four >> 48];
            __asm__("" ::: "memory");
        }
        // Pass 3.
        const __m256i zero = _mm256_setzero_si256();
        for (int i = 0; i < nb; ++i) {
            const block_info &b = blocks[i];
            unsigned char *o = s.out + b.out;
            if (b.kind == ascii_block) {
                widen32(b.in, o);
                continue;
            }
            __m256i vals = _mm256_load_si256(reinterpret_cast<const __m256i *>(values + b.slot));
            __m256i missing = _mm256_cmpeq_epi16(vals, zero);
            if (b.kind == pair_block) {
                if (!_mm256_testz_si256(missing, missing))
                    goto stop;
                write_pairs(vals, o);
                continue;
            }
            {
                __m256i k = _mm256_load_si256(reinterpret_cast<const __m256i *>(keys + b.slot));
                if (!_mm256_testz_si256(missing, _mm256_xor_si256(_mm256_cmpeq_epi16(k, zero),
                                                                  _mm256_set1_epi32(-1))))
                    goto stop;
            }
            write_mixed(b, vals, o);
            continue;
        stop:
            // A pair a turn must handle: K::exact stops in front of it.
            s.in = b.in;
            s.out = o;
            s.room -= b.out;
            if (!K::exact(s))
                return;
            goto next_span;
        }
        s.in = p;
        s.out += used;
        s.room -= used;
        if (why == span_end::tail) {
            K::finish(s);
            return;
        }
        if (why == span_end::exact && !K::exact(s))
            return;
        if (why == span_end::ascii)
            widen_ascii_run<StopAtNul>(s);
        if (why == span_end::pairs && !convert_pair_run<K>(s))
            return;
    next_span:;
    }
}

} // namespace pairs_avx2

} // namespace

#endif
