#ifndef ISO2022KR_DECODE_BULK_H
#define ISO2022KR_DECODE_BULK_H

// The bulk step of the loops from ISO-2022-KR: ASCII while shifted out,
// mapped pairs while shifted in, and the SO and SI between them, which in
// running prose come every few characters (SO before each Korean word, SI
// before the space after it), so that leaving them to full turns would cost
// a turn every four bytes or so.
//
// SO and SI are taken exactly as a turn takes them.  A turn reads nothing
// else that changes the shift state, checkpoints the state before it reads,
// and fails only on a character, which changes no state; so after any run
// of units the state is where the last of them left it and the checkpoint
// is the state that unit was read in, and that is what the step leaves
// behind.  Everything else stops the step in front of it for a turn: the
// designator and any other ESC, a NUL read shifted or ending a one-shot
// conversion (any other NUL is written as U+0000), bytes from 0x80,
// whatever is not a pair while shifted in (a line end included), a pair
// without a value, a pair cut by the end of the input, too little room.
//
// With SSE2, blocks of up to 48 bytes go without a branch per character:
// the state each byte is read in is the entry state flipped by every SO or
// SI before it, as long as they alternate (a block with a repeated shift
// goes byte by byte), which gives the pairs and the ASCII bytes of the
// block.  The bytes read in the shifted state then get their high bit,
// which makes the block EUC-KR, and each character is looked up in one
// load from a table keyed by EUC-KR's two bytes and written in one pass
// over the block's character starts.
//
// A Target writes characters, looked up by EUC-KR's two bytes (see
// iso2022kr_shifted_pair.h).  Byte by byte: `pair(out, room, key)` a pair,
// returning the bytes written, or 0 when the pair has no value or does not
// fit; `ascii(out, byte)` and `ascii16(out, v)` one and sixteen ASCII bytes
// of ASCII_OUT bytes each.  In blocks: `value(key)` of a pair or of an ASCII
// byte with any byte after it (0: no value; NUL_VALUE stands for a NUL),
// and `put(out, value)`, which writes one and returns its length, storing
// at most OVERRUN bytes past it; a block takes BLOCK_CHARS characters where
// it can and needs BLOCK_ROOM bytes of room.  (In prose 48 bytes mostly
// hold some 20 to 26 characters: 20 measured best, since a count that more
// blocks fall short of sends them the slower way.)

#include <stddef.h>

#include "conversion_loop.h"
#include "iso2022kr.h"
#include "iso2022kr_shifted_pair.h"
#include "output_window.h"
#include "pair_blocks.h"
#include "word_access.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The bytes that stand for themselves in the unshifted state.
struct iso2022kr_plain_ascii_t {
    bool plain[256];
};
constexpr iso2022kr_plain_ascii_t make_iso2022kr_plain_ascii() {
    iso2022kr_plain_ascii_t t{};
    for (unsigned b = 1; b < 0x80; ++b)
        t.plain[b] = b != ISO2022KR_SO && b != ISO2022KR_SI && b != ISO2022KR_DESIGNATOR[0];
    return t;
}
inline constexpr iso2022kr_plain_ascii_t ISO2022KR_PLAIN_ASCII = make_iso2022kr_plain_ascii();

// Where the step stands: the shift state the next byte is read in, and the
// one the last unit taken was read in (the checkpoint a turn would leave).
struct iso2022kr_decode_pos {
    const unsigned char *in;
    unsigned char *out;
    size_t room;
    bool shifted;
    bool read_in;
    bool nul_plain; // a NUL read unshifted is written, not left to a turn
};

// Units one at a time up to `limit` (a pair may end past it).  False when
// something needs a turn.
template <class Target>
bool iso2022kr_decode_units(iso2022kr_decode_pos &p, const unsigned char *end,
                            const unsigned char *limit) {
    const unsigned char *in = p.in;
    unsigned char *out = p.out;
    size_t room = p.room;
    bool shifted = p.shifted, read_in = p.read_in, more = false;
    const bool nul_plain = p.nul_plain;
    for (;;) {
        const unsigned char *run = in;
        if (shifted) {
            while (in < limit && end - in >= 2) {
                size_t n = Target::pair(out, room, iso2022kr_shifted_key(load_be16(in)));
                if (n == 0)
                    break;
                in += 2;
                out += n;
                room -= n;
            }
        } else {
#if defined(__SSE2__)
            while (limit - in >= 16 && room >= 16 * Target::ASCII_OUT) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
                __m128i nul = nul_plain ? _mm_setzero_si128()
                                        : _mm_cmpeq_epi8(v, _mm_setzero_si128());
                __m128i bad = _mm_or_si128(
                    _mm_or_si128(nul,
                                 _mm_cmpeq_epi8(v, _mm_set1_epi8((char)ISO2022KR_DESIGNATOR[0]))),
                    // SO and SI are the bytes that are 0x0E with the low bit off
                    _mm_cmpeq_epi8(_mm_andnot_si128(_mm_set1_epi8(1), v),
                                   _mm_set1_epi8((char)ISO2022KR_SO)));
                if (_mm_movemask_epi8(_mm_or_si128(bad, v)) != 0)
                    break;
                Target::ascii16(out, v);
                in += 16;
                out += 16 * Target::ASCII_OUT;
                room -= 16 * Target::ASCII_OUT;
            }
#endif
            while (in < limit && (ISO2022KR_PLAIN_ASCII.plain[*in] || (*in == 0 && nul_plain)) &&
                   room >= Target::ASCII_OUT) {
                Target::ascii(out, *in);
                ++in;
                out += Target::ASCII_OUT;
                room -= Target::ASCII_OUT;
            }
        }
        if (in != run)
            read_in = shifted;
        if (in >= limit) {
            more = true;
            break;
        }
        // With no room left the engine's loop takes no further turn, not
        // even one that writes nothing.
        if (in == end || room == 0 || (*in != ISO2022KR_SO && *in != ISO2022KR_SI))
            break;
        read_in = shifted;
        shifted = *in == ISO2022KR_SO;
        ++in;
    }
    p = {in, out, room, shifted, read_in, nul_plain};
    return more;
}

#if defined(__SSE2__)

// Bit i for each byte i of in[0, 48) equal to b.
inline uint64_t iso2022kr_bytes_equal(const __m128i v[3], unsigned char b) {
    const __m128i x = _mm_set1_epi8((char)b);
    uint64_t m = 0;
    for (int k = 0; k < 3; ++k)
        m |= (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(v[k], x)) << 16 * k;
    return m;
}

// Bit i set when an odd number of the bits below or at i are.
inline uint64_t iso2022kr_prefix_parity(uint64_t x) {
    for (int s = 1; s < 64; s *= 2)
        x ^= x << s;
    return x;
}

// Stores the 48 bytes v with the high bit set on each byte i whose bit i
// of `mask` is set.
inline void iso2022kr_set_high_bits(const __m128i v[3], uint64_t mask, unsigned char *keyed) {
    // Byte i of each vector tests bit i % 8 of the byte of the mask that
    // covers it.
    const __m128i bit = _mm_set_epi8((char)0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1, (char)0x80, 0x40,
                                     0x20, 0x10, 8, 4, 2, 1);
    for (int k = 0; k < 3; ++k) {
        __m128i m = _mm_cvtsi32_si128((int)(uint16_t)(mask >> 16 * k));
        m = _mm_unpacklo_epi8(m, m);   // b0 b0 b1 b1
        m = _mm_unpacklo_epi16(m, m);  // b0 x4, b1 x4
        m = _mm_unpacklo_epi32(m, m);  // b0 x8, b1 x8
        m = _mm_cmpeq_epi8(_mm_and_si128(m, bit), bit);
        __m128i x = _mm_or_si128(v[k], _mm_and_si128(m, _mm_set1_epi8((char)0x80)));
        _mm_store_si128(reinterpret_cast<__m128i *>(keyed + 16 * k), x);
    }
}

enum class iso2022kr_block_end { done, stop, declined };


// A block whose first 32 bytes hold no shift and nothing that stops the
// step: 32 ASCII bytes, or 16 pairs at a fixed stride (stopping in front of
// a pair without a value).
template <class Target>
iso2022kr_block_end iso2022kr_decode_run(iso2022kr_decode_pos &p, const __m128i v[3]) {
    if (!p.shifted) {
        Target::ascii16(p.out, v[0]);
        Target::ascii16(p.out + 16 * Target::ASCII_OUT, v[1]);
        p.in += 32;
        p.out += 32 * Target::ASCII_OUT;
        p.room -= 32 * Target::ASCII_OUT;
        p.read_in = false;
        return iso2022kr_block_end::done;
    }
    unsigned char *o = p.out;
    output_window<Target::OVERRUN ? Target::BLOCK_ROOM : 1> window;
    if constexpr (Target::OVERRUN)
        window.save(o);
    int k = 0;
    for (; k < 16; ++k) {
        uint32_t value = Target::value(load_be16(p.in + 2 * k) | 0x8080);
        if (value == 0)
            break;
        o += Target::put(o, value);
    }
    if constexpr (Target::OVERRUN)
        window.restore(o);
    p.room -= (size_t)(o - p.out);
    p.out = o;
    p.in += 2 * k;
    if (k != 0)
        p.read_in = true;
    return k == 16 ? iso2022kr_block_end::done : iso2022kr_block_end::stop;
}

// One block: Target::BLOCK_CHARS characters where its 48 bytes hold them
// and nothing that stops the step, else the units that begin in its first
// 32 bytes.
// Needs 48 bytes of input and Target::BLOCK_ROOM of room; declined, with
// nothing taken, when its first 33 bytes hold a byte that stops the step or
// a repeated shift.
template <class Target> iso2022kr_block_end iso2022kr_decode_block(iso2022kr_decode_pos &p) {
    const unsigned char *in = p.in;
    __m128i v[3];
    for (int k = 0; k < 3; ++k)
        v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * k));
    uint64_t bad = 0, nuls = 0;
    for (int k = 0; k < 3; ++k) {
        __m128i b = _mm_or_si128(_mm_cmpeq_epi8(v[k], _mm_set1_epi8((char)ISO2022KR_DESIGNATOR[0])),
                                 v[k]);
        bad |= (uint64_t)(uint32_t)_mm_movemask_epi8(b) << 16 * k;
        nuls |= (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(v[k], _mm_setzero_si128()))
                << 16 * k;
    }
    uint64_t so = iso2022kr_bytes_equal(v, ISO2022KR_SO);
    uint64_t si = iso2022kr_bytes_equal(v, ISO2022KR_SI);
    uint64_t shifts = so | si;
    // The state each byte is read in, if the shifts alternate.
    uint64_t shifted_at = iso2022kr_prefix_parity(shifts) ^ shifts;
    if (p.shifted)
        shifted_at = ~shifted_at;
    constexpr uint64_t ALL = (1ull << 48) - 1;
    // A NUL read unshifted is plain but in a one-shot conversion.
    bad |= p.nul_plain ? nuls & shifted_at : nuls;
    uint64_t wrong = (bad | (so & shifted_at) | (si & ~shifted_at)) & ALL;
    // The units of the first 32 bytes end by byte 32 (a pair begun at byte 31).
    constexpr uint64_t TAKEN = (1ull << 33) - 1;
    if ((wrong & TAKEN) != 0)
        return iso2022kr_block_end::declined;
    if ((shifts & 0xFFFFFFFFu) == 0)
        return iso2022kr_decode_run<Target>(p, v);

    uint64_t leads;
    uint64_t starts = pair_block_starts(shifted_at & ~shifts & ALL, &leads) & ~shifts;
    // The block as EUC-KR: the high bit on every byte read in the shifted
    // state (shift bytes excepted, which begin no character and end none).
    alignas(16) unsigned char keyed[48];
    iso2022kr_set_high_bits(v, shifted_at & ~shifts, keyed);
    unsigned char *o = p.out;
    output_window<Target::OVERRUN ? Target::BLOCK_ROOM : 1> window;
    if constexpr (Target::OVERRUN)
        window.save(o);
    size_t next;
    bool stopped = false;
    // Characters beginning by byte 46 end within the 48 bytes.
    starts &= (1ull << 47) - 1;
    if (wrong == 0 && __builtin_popcountll(starts) >= Target::BLOCK_CHARS) {
        // A count known before the loop: its end costs no mispredicted
        // branch, which a count of a few more or less in each block would.
        unsigned pos = 0;
        for (int k = 0; k < Target::BLOCK_CHARS; ++k) {
            pos = (unsigned)__builtin_ctzll(starts);
            starts &= starts - 1;
            uint32_t value = Target::value(load_be16(keyed + pos));
            if (value == 0) {
                if (!(p.nul_plain && keyed[pos] == 0)) {
                    stopped = true;
                    break;
                }
                value = Target::NUL_VALUE;
            }
            o += Target::put(o, value);
        }
        next = stopped ? pos : pos + 1 + (leads >> pos & 1);
    } else {
        starts &= 0xFFFFFFFFu;
        next = 32 + (leads >> 31 & 1);
        while (starts != 0) {
            unsigned pos = (unsigned)__builtin_ctzll(starts);
            starts &= starts - 1;
            uint32_t value = Target::value(load_be16(keyed + pos));
            if (value == 0) {
                if (!(p.nul_plain && keyed[pos] == 0)) {
                    next = pos;
                    stopped = true;
                    break;
                }
                value = Target::NUL_VALUE;
            }
            o += Target::put(o, value);
        }
    }
    if constexpr (Target::OVERRUN)
        window.restore(o);
    p.room -= (size_t)(o - p.out);
    p.out = o;
    p.in = in + next;
    p.shifted = shifted_at >> next & 1;
    if (next != 0)
        p.read_in = shifted_at >> (next - 1) & 1;
    return stopped ? iso2022kr_block_end::stop : iso2022kr_block_end::done;
}

#endif

// What a pass over the input leaves: the cursor where it stopped, the shift
// state checkpointed as it was before the last character read (for a turn
// that takes that character back), and the saved bytes cleared once output
// is written.
inline void iso2022kr_hand_back(generic_state *st, iso2022kr_udata &u,
                                const iso2022kr_decode_pos &p, cursor &c) {
    if (p.in != c.in) {
        u.saved = u.now;
        u.saved.shifted = p.read_in;
        u.now.shifted = p.shifted;
    }
    if (p.out != c.out)
        st->saved_bytes_len = 0;
    c.in_left -= (size_t)(p.in - c.in);
    c.in = p.in;
    c.out = p.out;
    c.out_left = p.room;
}

template <class Target> void iso2022kr_decode_bulk(generic_state *st, cursor &c) {
    iso2022kr_udata &u = *static_cast<iso2022kr_udata *>(st->from_enc_udata);
    const unsigned char *const end = c.in + c.in_left;
    iso2022kr_decode_pos p{c.in, c.out, c.out_left, u.now.shifted, u.now.shifted,
                           st->via_iconvstr == 0};
#if defined(__SSE2__)
    while (end - p.in >= 48 && p.room >= Target::BLOCK_ROOM) {
        iso2022kr_block_end e = iso2022kr_decode_block<Target>(p);
        if (e == iso2022kr_block_end::stop)
            goto done;
        if (e == iso2022kr_block_end::declined && !iso2022kr_decode_units<Target>(p, end, p.in + 32))
            goto done;
    }
#endif
    iso2022kr_decode_units<Target>(p, end, end);
#if defined(__SSE2__)
done:
#endif
    iso2022kr_hand_back(st, u, p, c);
}

#endif
