// The conversion loop specialised for UCS-4BE -> ISO-2022-KR: the engine's
// loop template with a bulk step that looks each unit up in the dense index
// of iso2022kr_write_index.h and writes it with the shift it needs
// (iso2022kr_write_bulk.h), sixteen ASCII units at a time where a block
// holds nothing else.  It stops before anything that needs a full turn: a
// unit without a plain form (U+0000, SO, SI, ESC, byte-order marks, illegal
// units, characters EUC-KR lacks), the first pair before the designator is
// out, too little room.  A handle that needs anything of the general
// machinery takes the engine's loop instead.

#include "iso2022kr.h"
#include "iso2022kr_write_bulk.h"
#include "iso2022kr_write_index.h"
#include "output_window.h"
#include "specialised_binding.h"
#include "ucs4be.h"
#include "ucs_common.h"
#include "word_access.h"

namespace {

constexpr size_t BLOCK_UNITS = 16;

template <bool Designated> void ucs4be_to_iso2022kr_bulk(generic_state *st, cursor &c) {
    iso2022kr_shift &state = iso2022kr_target_shift(st);
    iso2022kr_run run{state.shifted};
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
    output_window<64> window;
    static_assert(3 * BLOCK_UNITS <= output_window<64>::usable());

    while ((size_t)(end - in) >= 4 * BLOCK_UNITS && room >= sizeof window.saved) {
#if defined(__SSE2__)
        __m128i v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * k));
        // Units below 0x80 (first bytes in memory low), packed to their bytes.
        const __m128i high = _mm_set1_epi32((int)0x80FFFFFFu);
        __m128i above = _mm_setzero_si128();
        for (int k = 0; k < 4; ++k)
            above = _mm_or_si128(above, _mm_and_si128(v[k], high));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128())) == 0xFFFF) {
            __m128i lo = _mm_packs_epi32(_mm_srli_epi32(v[0], 24), _mm_srli_epi32(v[1], 24));
            __m128i hi = _mm_packs_epi32(_mm_srli_epi32(v[2], 24), _mm_srli_epi32(v[3], 24));
            __m128i bytes = _mm_packus_epi16(lo, hi);
            if (iso2022kr_run::plain_ascii16(bytes)) {
                unsigned char *o = run.put_ascii16(out, bytes);
                room -= (size_t)(o - out);
                out = o;
                in += 4 * BLOCK_UNITS;
                continue;
            }
        }
#endif
        window.save(out);
        unsigned char *o = out;
        size_t k = 0;
        for (; k < BLOCK_UNITS; ++k) {
            uint32_t value = ISO2022KR_WRITE_INDEX.lookup(load_be32(in + 4 * k));
            if (!iso2022kr_run::plain<Designated>(value))
                break;
            o = run.put(o, value);
        }
        window.restore(o);
        in += 4 * k;
        room -= (size_t)(o - out);
        out = o;
        if (k != BLOCK_UNITS)
            goto done;
    }
    // The tail, one unit at a time, each written exactly.
    while (end - in >= 4) {
        uint32_t value = ISO2022KR_WRITE_INDEX.lookup(load_be32(in));
        if (!iso2022kr_run::plain<Designated>(value) || run.need(value) > room)
            break;
        unsigned char *o = run.put_exact(out, value);
        room -= (size_t)(o - out);
        out = o;
        in += 4;
    }
done:
    state.shifted = run.shifted;
    if (out != c.out)
        st->saved_bytes_len = 0;
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out = out;
    c.out_left = room;
}

struct ucs4be_iso2022kr_ops : generic_ops {
    [[maybe_unused]] static constexpr bool general = false;

    static void bulk(generic_state *st, cursor &c) {
        if (c.in_left < 4)
            return;
        // The turn's reader settles the source's byte order on every read;
        // the next turn would read what this step stops at.
        if (ucs_unsettled(st->from_enc_udata))
            set_endianness(static_cast<uint32_t *>(st->from_enc_udata), c.in);
        if (iso2022kr_target_shift(st).designated)
            ucs4be_to_iso2022kr_bulk<true>(st, c);
        else
            ucs4be_to_iso2022kr_bulk<false>(st, c);
    }
};

} // namespace

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf, size_t *inbytesleft,
                         unsigned char **outbuf, size_t *outbytesleft) {
    return specialised_iconv<ucs4be_desc, iso2022kr_desc, ucs4be_iso2022kr_ops>(
        st, inbuf, inbytesleft, outbuf, outbytesleft);
}
