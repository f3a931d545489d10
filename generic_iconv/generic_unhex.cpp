// Turning "IL--XX" and "NI--XX" escapes in the input back into the bytes
// they name.  An escape may be cut by the end of a call's input: its codes
// wait in esc_buf until it completes, breaks off, or a reset writes them.

#include <errno.h>
#include <string.h>

#include "generic_internal.h"

namespace {

constexpr int ESCAPE_CODES = 6; // four prefix codes, two hex digits

// The prefix an escape beginning with `first` would have, or null.
const uint32_t *choose_prefix(const generic_state *st, uint32_t first) {
    const enc_desc *from = st->from_enc;
    const uint32_t *prefix = NULL;
    if ((st->flags & ICVF_UNHEX_NONID) && first == from->non_id_prefix[0])
        prefix = from->non_id_prefix;
    if ((st->flags & ICVF_UNHEX_ILLEGAL) && first == from->illegal_prefix[0])
        prefix = from->illegal_prefix;
    return prefix;
}

// Whether `code` may stand at `pos` of an escape with this prefix.
bool fits_escape(const generic_state *st, const uint32_t *prefix, int pos,
                 uint32_t code) {
    if (pos < 4)
        return code == prefix[pos];
    return st->from_enc->hex_to_int(code) != -1;
}

// Whether codes[0..n) may still begin an escape.
bool begins_escape(const generic_state *st, const uint32_t *codes, int n) {
    if (n == 0)
        return true;
    const uint32_t *prefix = choose_prefix(st, codes[0]);
    if (prefix == NULL)
        return false;
    for (int i = 0; i < n; ++i)
        if (!fits_escape(st, prefix, i, codes[i]))
            return false;
    return true;
}

int toDecml(const enc_desc *from, uint32_t hi, uint32_t lo) {
    int i0 = from->hex_to_int(hi);
    int i1 = from->hex_to_int(lo);
    ICV_ASSERT(i0 != -1 && i1 != -1);
    return i0 * 16 + i1;
}

// Writes the first `count` pending codes as text, all or nothing; false on
// E2BIG.
bool write_pending_text(generic_state *st, int count, unsigned char **out,
                        size_t *out_left) {
    st->error = 0;
    if (st->from_enc == st->to_enc) {
        generic_output_str(st, st->esc_buf, (size_t)count * 4, out, out_left);
    } else {
        uint32_t converted[OUT_AREA_INCS];
        size_t converted_len = 0;
        incs_to_incs(st, converted, &converted_len, st->esc_buf, (size_t)count * 4);
        generic_output_str(st, converted, converted_len, out, out_left);
    }
    return st->error != E2BIG;
}

// Pending codes from earlier calls met a code that is not part of their
// escape.  Write them as text up to the first later code that may itself
// begin an escape, and keep that tail pending, so that the next turn scans
// from there exactly as if the whole text had come in one buffer.
scan_outcome write_broken_pending(generic_state *st, cursor &c) {
    int pending = st->esc_buf_len;
    int cut = 1;
    while (cut < pending && !begins_escape(st, st->esc_buf + cut, pending - cut))
        ++cut;
    if (!write_pending_text(st, cut, &c.out, &c.out_left))
        return scan_outcome::no_room;
    memmove(st->esc_buf, st->esc_buf + cut, (size_t)(pending - cut) * sizeof(uint32_t));
    st->esc_buf_len = pending - cut;
    return scan_outcome::turn_done;
}

// A restored byte stands for itself in the output, so a target with a
// shift state first returns to its initial one through its reset slot, as
// a reset would (ISO-2022-KR: SI); otherwise the byte would be read in the
// shifted state.  The closing bytes and the byte land together or not at
// all; false on E2BIG, with the target's state as it was.
bool write_restored_byte(generic_state *st, cursor &c, unsigned char byte) {
    const enc_desc *to = st->to_enc;
    size_t closing = 0;
    if (to->reset) {
        if (to->save_udata)
            to->save_udata(st->to_enc_udata);
        st->error = 0;
        // A turn starts with room for one byte at least: keep it for the byte.
        int r = to->reset(st, c.out, c.out_left - 1);
        if (st->error == E2BIG) {
            if (to->restore_udata)
                to->restore_udata(st->to_enc_udata);
            return false;
        }
        closing = (size_t)r;
    }
    c.out[closing] = byte;
    c.out += closing + 1;
    c.out_left -= closing + 1;
    return true;
}

} // namespace

bool generic_write_stale_escape(generic_state *st, unsigned char **outbuf,
                                size_t *outbytesleft) {
    // With a restoring flag set, the escape scan deals with the codes.
    if (st->esc_buf_len == 0 || (st->flags & (ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID)))
        return true;
    if (!write_pending_text(st, st->esc_buf_len, outbuf, outbytesleft))
        return false;
    st->esc_buf_len = 0;
    return true;
}

scan_outcome generic_escape_scan(generic_state *st, cursor &c) {
    const enc_desc *from = st->from_enc;
    auto reader = st->from_wchar ? from->read_wchar : from->read_char;
    int pending = st->esc_buf_len;
    int i = pending;
    const unsigned char *src = c.in;
    size_t src_len = c.in_left;
    bool broken = false;

    while (i < ESCAPE_CODES && src_len > 0) {
        uint32_t code = GENERIC_NO_CHAR;
        int used = reader(st, src, src_len, &code);
        if (i > 0 && st->error == EINVAL && !st->via_iconvstr) {
            // The input ends inside a character (of a source whose
            // characters take more than one byte) that may continue the
            // escape: undecided until the caller brings the rest.  Keep
            // the codes so far pending, as when the input ends between
            // characters, and fail with EINVAL at the cut character.
            if (from->save_udata)
                from->save_udata(st->from_enc_udata);
            c.in = src;
            c.in_left = src_len;
            return scan_outcome::cut_short;
        }
        st->esc_buf[st->esc_buf_len] = code;
        const uint32_t *prefix = choose_prefix(st, st->esc_buf[0]);
        if (st->error != 0 || used <= 0 || prefix == NULL ||
            !fits_escape(st, prefix, i, code)) {
            broken = true;
            break;
        }
        src += used;
        src_len -= (size_t)used;
        ++i;
        ++st->esc_buf_len;
    }

    if (i == ESCAPE_CODES) {
        unsigned char byte = (unsigned char)toDecml(from, st->esc_buf[4], st->esc_buf[5]);
        if (!write_restored_byte(st, c, byte)) {
            // Nothing of the escape is used: the next call meets it again.
            st->esc_buf_len = pending;
            return scan_outcome::no_room;
        }
        st->unescaped = 1;
        c.in = src;
        c.in_left = src_len;
        st->esc_buf_len = 0;
        return scan_outcome::turn_done;
    }
    if (!broken) {
        ICV_ASSERT_IN(src_len == 0, "_generic_iconv"); // a step of the call
        c.in = src;
        c.in_left = 0;
        return scan_outcome::input_used;
    }

    st->esc_buf_len = pending; // this turn's codes are read again below
    if (pending != 0) {
        scan_outcome r = write_broken_pending(st, c);
        if (r == scan_outcome::no_room)
            return r;
    }
    if (from->restore_udata)
        from->restore_udata(st->from_enc_udata);
    st->error = 0;
    if (pending != 0)
        return scan_outcome::turn_done;
    st->esc_buf_len = 0;
    return scan_outcome::no_escape;
}
