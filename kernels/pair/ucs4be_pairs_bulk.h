#ifndef UCS4BE_PAIRS_BULK_H
#define UCS4BE_PAIRS_BULK_H

// The bulk step of the loops from UCS-4BE to a two-byte encoding (EUC-KR,
// JOHAB): runs of plain characters through the target's dense reverse index
// (bmp_index.h: one clamp and two loads a character, where the descriptor
// searches the table), sixteen ASCII units at a time where a block holds
// nothing else.  Everything else (byte-order marks, illegal units,
// characters the target lacks, a U+0000 that ends a one-shot conversion,
// too little room) is left to a full turn; any other U+0000 is written as
// a NUL, as a turn writes it (the index's 0 for it means no character).

#include "ascii_ucs4be.h"
#include "conversion_loop.h"
#include "output_window.h"
#include "ucs_common.h"
#include "word_access.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Units in the byte order of UCS-4BE, alone: for a composed loop's block of
// UCS-4 on the stack as for the input of UCS-4BE.
template <const auto &Index> void ucs4be_to_pairs_span(cursor &c, bool stop_at_nul) {
    const unsigned char *in = c.in;
    const unsigned char *const end = c.in + c.in_left;
    unsigned char *out = c.out;
    size_t room = c.out_left;
    constexpr size_t BLOCK_UNITS = 16;
    output_window<48> window;
    static_assert(2 * BLOCK_UNITS <= output_window<48>::usable());

    while ((size_t)(end - in) >= 4 * BLOCK_UNITS && room >= sizeof window.saved) {
#if defined(__SSE2__)
        // Sixteen ASCII units become sixteen bytes.
        __m128i bytes;
        if (pack_ascii16_ucs4be(in, &bytes) && (!stop_at_nul || !has_nul16(bytes))) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
            in += 4 * BLOCK_UNITS;
            out += BLOCK_UNITS;
            room -= BLOCK_UNITS;
            continue;
        }
#endif
        window.save(out);
        unsigned char *o = out;
        size_t k = 0;
        for (; k < BLOCK_UNITS; ++k) {
            uint32_t unit = load_be32(in + 4 * k);
            uint32_t bytes = Index.lookup(unit);
            if (bytes == 0 && (stop_at_nul || unit != 0))
                break;
            store_le16(o, bytes);
            o += bytes_in_order_len(bytes);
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
        uint32_t unit = load_be32(in);
        uint32_t bytes = Index.lookup(unit);
        size_t len = bytes_in_order_len(bytes);
        if ((bytes == 0 && (stop_at_nul || unit != 0)) || room < len)
            break;
        out[0] = (unsigned char)bytes;
        if (len == 2)
            out[1] = (unsigned char)(bytes >> 8);
        in += 4;
        out += len;
        room -= len;
    }
done:
    c.in_left -= (size_t)(in - c.in);
    c.in = in;
    c.out = out;
    c.out_left = room;
}

template <const auto &Index> void ucs4be_to_pairs_bulk(generic_state *st, cursor &c) {
    if (c.in_left < 4)
        return;
    // The turn's reader settles the source's byte order on every read;
    // the next turn would read what this step stops at.
    if (ucs_unsettled(st->from_enc_udata))
        set_endianness(static_cast<uint32_t *>(st->from_enc_udata), c.in);
    unsigned char *start = c.out;
    ucs4be_to_pairs_span<Index>(c, st->via_iconvstr != 0);
    if (c.out != start)
        st->saved_bytes_len = 0;
}

#endif
