#ifndef CONVERSION_LOOP_H
#define CONVERSION_LOOP_H

// The conversion loop of _generic_iconv, written once over a set of slot
// operations.  generic_ops calls the descriptors through their function
// pointers; a binding may instantiate the loop with operations the compiler
// can see into, for a state that needs none of the general machinery
// (Ops::general == false: no escape scan, composition, direct hook, wide
// characters or checkpoint slots).

#include <errno.h>
#include <string.h>

#include "generic_internal.h"

struct generic_ops {
    static constexpr bool general = true;

    static int read(generic_state *st, const unsigned char *in, size_t left,
                    uint32_t *inc) {
        const enc_desc *from = st->from_enc;
        return st->from_wchar ? from->read_wchar(st, in, left, inc)
                              : from->read_char(st, in, left, inc);
    }
    static int inc_to_ucs4(generic_state *st, uint32_t *ucs4, size_t *len,
                           uint32_t inc) {
        return st->from_enc->inc_to_ucs4(ucs4, len, inc);
    }
    static int ucs4_to_inc(generic_state *st, uint32_t *out,
                           const uint32_t *ucs4, size_t len) {
        return st->to_enc->ucs4_to_inc(out, ucs4, len);
    }
    static void output(generic_state *st, const uint32_t *incs, size_t len,
                       cursor &c) {
        generic_output_str(st, incs, len, &c.out, &c.out_left);
    }
    // A specialised instance may convert runs of plain characters here,
    // before each turn, exactly as turns would.
    static void bulk(generic_state *, cursor &) {}
};

namespace loop_detail {

enum class turn_end { next, stop };

// Decides what one character read as `inc` turns into, filling the output
// area.  Returns false when the call is to fail (error set).
template <class Ops>
inline bool map_char(generic_state *st, uint32_t inc, const unsigned char *bytes,
                     size_t consumed, uint32_t *area, size_t *area_len) {
    uint32_t ucs4[UCS4_SCRATCH_CODES];
    size_t ucs4_len = 0;
    if constexpr (Ops::general) {
        if (st->from_enc == st->to_enc) {
            area[0] = inc;
            *area_len = 4;
            return true;
        }
        if (st->direct_fn) {
            int r = st->direct_fn(area, inc);
            if (r == -1)
                goto bad_mapping;
            if (r == 0) {
                // Without a UCS-4 value the policy gets an empty text, which
                // skips transliteration.
                if (Ops::inc_to_ucs4(st, ucs4, &ucs4_len, inc) <= 0)
                    ucs4_len = 0;
                process_non_identical(st, area, area_len, bytes,
                                      (uint32_t)consumed, ucs4, ucs4_len);
                return true;
            }
            *area_len = 4;
            return true;
        }
    }
    if (Ops::inc_to_ucs4(st, ucs4, &ucs4_len, inc) <= 0)
        goto bad_mapping;
    {
        if (Ops::ucs4_to_inc(st, area, ucs4, ucs4_len) <= 0)
            process_non_identical(st, area, area_len, bytes, (uint32_t)consumed,
                                  ucs4, ucs4_len);
        else
            *area_len = 4; // one inc
    }
    return true;

bad_mapping:
    if (generic_illegal_policy(st, area, area_len, bytes, consumed))
        return true;
    st->error = EILSEQ;
    return false;
}

// The first character of a stream whose signature the pair drops: taken
// without output when it is U+FEFF, or when the source's reader gives no
// character for it (a byte-order mark it has read).  Decided once, unless
// the input ends inside the character.
template <class Ops>
inline void take_signature(generic_state *st, cursor &c) {
    uint32_t inc = GENERIC_NO_CHAR;
    int32_t saved = st->error;
    st->error = 0;
    size_t consumed = (size_t)Ops::read(st, c.in, c.in_left, &inc);
    int32_t error = st->error;
    st->error = saved;
    if (error == EINVAL)
        return;
    st->signature_pending = 0;
    if (error != 0)
        return;
    uint32_t ucs4[UCS4_SCRATCH_CODES];
    size_t ucs4_len = 0;
    if (inc == GENERIC_NO_CHAR ||
        (Ops::inc_to_ucs4(st, ucs4, &ucs4_len, inc) > 0 && ucs4_len == 4 && ucs4[0] == 0xFEFF)) {
        c.in += consumed;
        c.in_left -= consumed;
    }
}

template <class Ops>
inline turn_end one_turn(generic_state *st, cursor &c, bool compose_sorted) {
    uint32_t area[OUT_AREA_INCS];
    size_t area_len = 0;
    uint32_t inc = GENERIC_NO_CHAR;
    uint32_t pending_taken = 0;
    size_t consumed;

    if constexpr (Ops::general) {
        const enc_desc *from = st->from_enc;
        if (from->save_udata)
            from->save_udata(st->from_enc_udata);
        if (st->flags & (ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID)) {
            switch (generic_escape_scan(st, c)) {
            case scan_outcome::turn_done:
                return turn_end::next;
            case scan_outcome::input_used:
            case scan_outcome::no_room:
            case scan_outcome::cut_short:
                return turn_end::stop;
            case scan_outcome::no_escape:
                break;
            }
        }
        if (st->compose_tbl && st->compose_mode == 0)
            consumed = (size_t)generic_read_compose_char(st, c.in, c.in_left, &inc,
                                                         &pending_taken, compose_sorted);
        else
            consumed = (size_t)Ops::read(st, c.in, c.in_left, &inc);
    } else {
        consumed = (size_t)Ops::read(st, c.in, c.in_left, &inc);
    }

    // Everything but "no character" goes through the output stage.
    bool write = inc != GENERIC_NO_CHAR;
    bool truncated = false; // a one-shot conversion's incomplete last character
    if (st->error) {
        // Bad read: illegal input, or a truncated character that a one-shot
        // conversion treats as illegal.  Anything else ends the call.
        truncated = st->error == EINVAL;
        if (!(st->error == EILSEQ || (truncated && st->via_iconvstr)))
            return turn_end::stop;
        if (!generic_illegal_policy(st, area, &area_len, c.in, consumed))
            return turn_end::stop;
        write = true;
    } else if (inc == 0) {
        if (st->via_iconvstr) {
            if (!(st->flags & ICVF_SKIP_NUL))
                return turn_end::stop;
            // Used up, nothing written.
        } else {
            area[0] = 0;
            area_len = 4;
        }
    } else if (write) {
        if (!map_char<Ops>(st, inc, c.in, consumed, area, &area_len))
            return turn_end::stop;
    }
    if (write) {
        Ops::output(st, area, area_len, c);
        if (st->error == E2BIG)
            return turn_end::stop;
        st->saved_bytes_len = 0;
    }
    if (truncated) {
        ICV_ASSERT_IN(st->via_iconvstr, "_generic_iconv");
        consumed = c.in_left; // the rest of the input goes with it
    }

    if constexpr (Ops::general) {
        if (pending_taken) {
            // Codes held from an earlier call were written with this
            // character: drop them now that the write has succeeded.
            uint32_t left = st->compose_buf_len - pending_taken;
            memmove(st->compose_buf, st->compose_buf + pending_taken,
                    left * sizeof(uint32_t));
            st->compose_buf_len = left;
        }
    }
    c.in += consumed;
    c.in_left -= consumed;
    return turn_end::next;
}

} // namespace loop_detail

// The conversion call with input; st is not null and *inbuf is not null.
template <class Ops>
size_t conversion_loop(generic_state *st, const unsigned char **inbuf,
                       size_t *inbytesleft, unsigned char **outbuf,
                       size_t *outbytesleft) {
    st->num_non_identical = 0;
    st->error = 0;
    errno = 0;
    if (*inbytesleft == 0)
        return 0; // nothing to convert: the output arguments are not looked at
    cursor c{*inbuf, *inbytesleft, *outbuf, *outbytesleft};
    bool compose_sorted = false;
    if constexpr (Ops::general) {
        if (st->compose_tbl && st->compose_mode == 0)
            compose_sorted = generic_compose_sorted(st->compose_tbl, st->compose_tbl_len);
    }
    if (st->signature_pending)
        loop_detail::take_signature<Ops>(st, c);

    while (c.in_left != 0 && c.out_left != 0) {
        Ops::bulk(st, c);
        if (c.in_left == 0 || c.out_left == 0)
            break;
        if (loop_detail::one_turn<Ops>(st, c, compose_sorted) != loop_detail::turn_end::next)
            break;
    }

    *inbuf = c.in;
    *inbytesleft = c.in_left;
    *outbuf = c.out;
    *outbytesleft = c.out_left;

    if (st->error != 0) {
        if constexpr (Ops::general) {
            if (st->from_enc->restore_udata)
                st->from_enc->restore_udata(st->from_enc_udata);
        }
    } else if (c.in_left > 0 && c.out_left == 0) {
        st->error = E2BIG;
    } else {
        return st->num_non_identical;
    }
    errno = st->error;
    return (size_t)-1;
}

#endif
