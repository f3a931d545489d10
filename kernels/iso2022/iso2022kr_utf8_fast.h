#ifndef ISO2022KR_UTF8_FAST_H
#define ISO2022KR_UTF8_FAST_H

// The bulk step of ISO-2022-KR -> UTF-8: the blocks of the decoding step of
// every ISO-2022-KR loop (iso2022kr_decode_bulk.h), with a faster way for
// the two kinds of block that fill long runs.  While shifted in, 48 bytes
// that are all 0x21-0x7E are 24 pairs at a fixed stride: their keys into
// EUC-KR's table of forms are the bytes with their high bits set, and they
// go as the pairs' blocks to UTF-8 go (pairs_utf8_bulk.h: a load and a
// store of each form, one check for the block that each takes three bytes).
// While shifted out, 32 bytes without a byte from 0x80, SO, SI, ESC (or a
// NUL, in a one-shot conversion) are copied.  A block of either kind takes
// no shift, so the state stays; the checkpoint is the state of its last unit.

#include "iso2022kr.h"
#include "iso2022kr_decode_bulk.h"
#include "iso2022kr_utf8_target.h"
#include "pairs_utf8_bulk.h"

#if defined(__SSE2__)

// One block at p.in the faster way; false, with nothing written and nothing
// taken, where it is not of those kinds.  Needs 48 bytes of input and the
// room of the pairs' fast window.
template <const utf8_form_table &Forms> bool iso2022kr_utf8_fast_block(iso2022kr_decode_pos &p) {
    constexpr int N = PAIRS_UTF8_FAST_CHARS;
    static_assert(2 * N == 48);
    const unsigned char *in = p.in;
    __m128i v[3];
    for (int k = 0; k < 3; ++k)
        v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * k));
    if (!p.shifted) {
        const __m128i zero = _mm_setzero_si128();
        __m128i bad = _mm_setzero_si128();
        for (int k = 0; k < 2; ++k) {
            __m128i nul = p.nul_plain ? zero : _mm_cmpeq_epi8(v[k], zero);
            // SO and SI are the bytes that are 0x0E with the low bit off.
            __m128i shift = _mm_cmpeq_epi8(_mm_andnot_si128(_mm_set1_epi8(1), v[k]),
                                           _mm_set1_epi8((char)ISO2022KR_SO));
            __m128i esc = _mm_cmpeq_epi8(v[k], _mm_set1_epi8((char)ISO2022KR_DESIGNATOR[0]));
            bad = _mm_or_si128(bad, _mm_or_si128(_mm_or_si128(nul, shift), _mm_or_si128(esc, v[k])));
        }
        if (_mm_movemask_epi8(bad) != 0)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p.out), v[0]);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p.out + 16), v[1]);
        p.in += 32;
        p.out += 32;
        p.room -= 32;
        p.read_in = false;
        return true;
    }
    // Bytes 0x21-0x7E, moved by 0x5F, are the signed bytes up to -35.
    __m128i outside = _mm_setzero_si128();
    for (int k = 0; k < 3; ++k)
        outside = _mm_or_si128(outside, _mm_cmpgt_epi8(_mm_add_epi8(v[k], _mm_set1_epi8(0x5F)),
                                                       _mm_set1_epi8(-35)));
    if (_mm_movemask_epi8(outside) != 0)
        return false;
    // Each pair's key, big-endian with the high bits set, as a 16-bit word.
    alignas(16) uint16_t keys[N];
    for (int k = 0; k < 3; ++k) {
        __m128i w = _mm_or_si128(v[k], _mm_set1_epi8((char)0x80));
        _mm_store_si128(reinterpret_cast<__m128i *>(keys + 8 * k),
                        _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8)));
    }
    pairs_utf8_fast_window window;
    window.save(p.out);
    unsigned char *o = p.out;
    // Bits 24-25 of every form are 3 only when each takes three bytes.
    uint32_t all = ~0u;
#pragma GCC unroll 24
    for (int k = 0; k < N; ++k) {
        uint32_t form = Forms.form[keys[k]];
        all &= form;
        store_le32(o + 3 * k, form);
    }
    if ((all >> 24) != 3) {
        window.put_back(o);
        return false;
    }
    window.restore(o + 3 * N);
    p.in = in + 2 * N;
    p.out = o + 3 * N;
    p.room -= 3 * N;
    p.read_in = true;
    return true;
}

#endif

// The loop of iso2022kr_decode_bulk with the faster blocks first.
template <const utf8_form_table &Forms> void iso2022kr_to_utf8_bulk(generic_state *st, cursor &c) {
#if defined(__SSE2__)
    using Target = iso2022kr_utf8_target;
    iso2022kr_udata &u = *static_cast<iso2022kr_udata *>(st->from_enc_udata);
    const unsigned char *const end = c.in + c.in_left;
    iso2022kr_decode_pos p{c.in, c.out, c.out_left, u.now.shifted, u.now.shifted,
                           st->via_iconvstr == 0};
    static_assert(Target::BLOCK_ROOM <= sizeof(pairs_utf8_fast_window::saved));
    bool stopped = false;
    // Prose shifts every few characters, where the faster way is tried in
    // vain: after it fails, the next 32 blocks go the other way at once.
    int wait = 0;
    while (end - p.in >= 48 && p.room >= sizeof(pairs_utf8_fast_window::saved)) {
        if (wait == 0) {
            if (iso2022kr_utf8_fast_block<Forms>(p))
                continue;
            wait = 32;
        } else {
            --wait;
        }
        iso2022kr_block_end e = iso2022kr_decode_block<Target>(p);
        if (e == iso2022kr_block_end::stop ||
            (e == iso2022kr_block_end::declined &&
             !iso2022kr_decode_units<Target>(p, end, p.in + 32))) {
            stopped = true;
            break;
        }
    }
    iso2022kr_hand_back(st, u, p, c);
    if (stopped)
        return;
#endif
    // The last bytes.
    iso2022kr_decode_bulk<iso2022kr_utf8_target>(st, c);
}

#endif
