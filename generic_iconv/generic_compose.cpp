// Composition on input: a sequence of up to four source codes that the
// binding's table lists is read as the one code that stands for it.
//
// The codes held in compose_buf from an earlier call are treated as the
// front of the input, so that where the caller's buffers end never changes
// the result: a match is tried over "pending codes, then input" exactly as
// over one buffer.  Three choices follow from that:
//  * when a code ends the match of pending codes without a full match, the
//    first pending code is given back alone (written before the code that
//    ended the match), and the rest are matched again by the next turns;
//  * a read that fails, or produces no character, after the first code
//    gives back the first code alone and leaves the failure to the next
//    turn, which meets it as its own first read, also at the end of input;
//  * except when the input ends inside the character after a partial match
//    (EINVAL): the rest of that character comes with the next call, so the
//    codes are held as at the end of the input, and the call ends with
//    EINVAL at the cut character, which the next call then reads with the
//    held codes in front of it.  A one-shot conversion has no next call and
//    gives back the first code, as for any other failure.

#include <errno.h>

#include "generic_internal.h"

namespace {

enum class match { none, partial, full };

// The first entry at least as long as the buffer whose codes begin with it
// decides, even when a later entry would match fully.
match compose_match(const uint32_t *inc, uint32_t buf_len,
                    const compose_entry *tbl, uint32_t comp_len,
                    uint32_t *composed) {
    ICV_ASSERT(buf_len && comp_len && inc);
    for (uint32_t e = 0; e < comp_len; ++e) {
        const compose_entry &entry = tbl[e];
        if (entry.codes_len < buf_len)
            continue;
        bool same = true;
        for (uint32_t k = 0; k < buf_len && same; ++k)
            same = entry.codes[k] == inc[k];
        if (!same)
            continue;
        if (entry.codes_len == buf_len) {
            *composed = entry.composed;
            return match::full;
        }
        return match::partial;
    }
    return match::none;
}

} // namespace

int generic_read_compose_char(generic_state *st, const unsigned char *in,
                              size_t inbytesleft, uint32_t *inc,
                              uint32_t *pending_taken) {
    const enc_desc *from = st->from_enc;
    auto reader = st->from_wchar ? from->read_wchar : from->read_char;
    const uint32_t pending = st->compose_buf_len;
    uint32_t buf[4];
    uint32_t n = 0;
    size_t pos = 0;       // input bytes read in this call
    size_t first_end = 0; // input bytes up to and including the first code
    *pending_taken = 0;

    for (;;) {
        if (n < pending) {
            buf[n] = st->compose_buf[n];
        } else {
            if (pos >= inbytesleft) {
                // Input used up inside a partial match: hold every code.
                for (uint32_t k = 0; k < n; ++k)
                    st->compose_buf[k] = buf[k];
                st->compose_buf_len = n;
                if (from->save_udata)
                    from->save_udata(st->from_enc_udata);
                return (int)inbytesleft;
            }
            uint32_t code = GENERIC_NO_CHAR;
            int used = reader(st, in + pos, inbytesleft - pos, &code);
            if (st->error != 0 || code == GENERIC_NO_CHAR) {
                if (n == 0) { // what the reader said is this turn's character
                    *inc = code;
                    return used;
                }
                if (st->error == EINVAL && !st->via_iconvstr) {
                    for (uint32_t k = 0; k < n; ++k)
                        st->compose_buf[k] = buf[k];
                    st->compose_buf_len = n;
                    if (pos == 0)
                        return 0; // all held already: the call ends with EINVAL
                    st->error = 0; // this turn uses up the codes' bytes
                    if (from->save_udata)
                        from->save_udata(st->from_enc_udata);
                    return (int)pos;
                }
                st->error = 0;
                break; // give back the first code
            }
            pos += (size_t)used;
            if (n == 0)
                first_end = pos;
            buf[n] = code;
        }
        ++n;
        uint32_t composed = 0;
        match m = compose_match(buf, n, st->compose_tbl, st->compose_tbl_len, &composed);
        if (m == match::full) {
            *inc = composed;
            *pending_taken = n < pending ? n : pending;
            return (int)pos;
        }
        if (m == match::none || n == 4)
            break;
    }
    *inc = buf[0];
    if (pending > 0) {
        *pending_taken = 1;
        return 0;
    }
    return (int)first_end;
}
