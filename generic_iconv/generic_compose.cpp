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
// The codes read after the one given back are read again, so the source's
// private data (a shift state, changed by a shift byte among them) is
// returned to where that code left it: back to the turn's checkpoint, and
// that code read once more.

#include <errno.h>

#include "generic_internal.h"

namespace {

enum class match { none, partial, full };

// A table of this many entries or fewer is searched in order.
constexpr uint32_t SHORT_TABLE = 16;

uint32_t used_len(const compose_entry &e) { return e.codes_len < 4 ? e.codes_len : 4; }

// a[0..an) before b[0..bn), a sequence before the longer ones it begins.
bool codes_before(const uint32_t *a, uint32_t an, const uint32_t *b, uint32_t bn) {
    for (uint32_t k = 0; k < an && k < bn; ++k)
        if (a[k] != b[k])
            return a[k] < b[k];
    return an < bn;
}

// The first entry at least as long as the buffer whose codes begin with it
// decides, even when a later entry would match fully.  In a table sorted by
// codes_before those entries stand together, after every entry that sorts
// before the buffer, so the first of them is found by halving.
match compose_match(const uint32_t *inc, uint32_t buf_len, const compose_entry *tbl,
                    uint32_t comp_len, uint32_t *composed, bool sorted) {
    ICV_ASSERT(buf_len && comp_len && inc);
    uint32_t e = 0;
    if (sorted) {
        // The first codes ascend too: most codes begin no entry at all.
        if (inc[0] < tbl[0].codes[0] || inc[0] > tbl[comp_len - 1].codes[0])
            return match::none;
        uint32_t lo = 0, hi = comp_len;
        while (lo < hi) {
            uint32_t mid = lo + (hi - lo) / 2;
            if (codes_before(tbl[mid].codes, used_len(tbl[mid]), inc, buf_len))
                lo = mid + 1;
            else
                hi = mid;
        }
        e = lo;
    }
    for (; e < comp_len; ++e) {
        const compose_entry &entry = tbl[e];
        bool same = entry.codes_len >= buf_len;
        for (uint32_t k = 0; k < buf_len && same; ++k)
            same = entry.codes[k] == inc[k];
        if (!same) {
            if (sorted)
                return match::none;
            continue;
        }
        if (entry.codes_len == buf_len) {
            *composed = entry.composed;
            return match::full;
        }
        return match::partial;
    }
    return match::none;
}

} // namespace

bool generic_compose_sorted(const compose_entry *tbl, uint32_t len) {
    if (len <= SHORT_TABLE)
        return false;
    for (uint32_t e = 0; e < len; ++e) {
        if (tbl[e].codes_len == 0 || tbl[e].codes_len > 4)
            return false;
        if (e > 0 && codes_before(tbl[e].codes, tbl[e].codes_len, tbl[e - 1].codes,
                                  tbl[e - 1].codes_len))
            return false;
    }
    return true;
}

int generic_read_compose_char(generic_state *st, const unsigned char *in,
                              size_t inbytesleft, uint32_t *inc,
                              uint32_t *pending_taken, bool sorted) {
    const enc_desc *from = st->from_enc;
    auto reader = st->from_wchar ? from->read_wchar : from->read_char;
    const uint32_t pending = st->compose_buf_len;
    uint32_t buf[4];
    uint32_t n = 0;
    size_t pos = 0;       // input bytes read in this call
    size_t first_end = 0; // input bytes up to and including the first code
    bool read_on = false; // a read after the code that may be given back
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
                read_on = true;
                break; // give back the first code
            }
            pos += (size_t)used;
            if (n == 0)
                first_end = pos;
            else
                read_on = true;
            buf[n] = code;
        }
        ++n;
        uint32_t composed = 0;
        match m = compose_match(buf, n, st->compose_tbl, st->compose_tbl_len, &composed, sorted);
        if (m == match::full) {
            *inc = composed;
            *pending_taken = n < pending ? n : pending;
            return (int)pos;
        }
        if (m == match::none || n == 4)
            break;
    }
    *inc = buf[0];
    if (read_on && from->restore_udata) {
        from->restore_udata(st->from_enc_udata);
        if (pending == 0) {
            uint32_t again = GENERIC_NO_CHAR;
            reader(st, in, inbytesleft, &again);
        }
    }
    if (pending > 0) {
        *pending_taken = 1;
        return 0;
    }
    return (int)first_end;
}
