// The output stage: every write of target incs goes through here, so a
// character, a replacement or an escape lands whole or not at all.

#include "generic_internal.h"

namespace {

using writer_fn = int (*)(generic_state *, uint32_t, unsigned char *, size_t);

bool write_one(generic_state *st, writer_fn writer, uint32_t inc,
               unsigned char **outbuf, size_t *outbytesleft) {
    int r = writer(st, inc, *outbuf, *outbytesleft);
    if (r <= 0)
        return false;
    *outbuf += r;
    *outbytesleft -= (size_t)r;
    return true;
}

// A composed target inc becomes the sequence its table entry lists; one
// without an entry is written as nothing.
bool expand_composed(generic_state *st, writer_fn writer, uint32_t inc,
                     unsigned char **outbuf, size_t *outbytesleft) {
    for (uint32_t e = 0; e < st->compose_tbl_len; ++e) {
        const compose_entry &entry = st->compose_tbl[e];
        if (entry.composed != inc)
            continue;
        for (uint32_t k = 0; k < entry.codes_len && k < 4; ++k)
            if (!write_one(st, writer, entry.codes[k], outbuf, outbytesleft))
                return false;
        return true;
    }
    return true;
}

} // namespace

void generic_output_str(generic_state *st, const uint32_t *incs, size_t len,
                        unsigned char **outbuf, size_t *outbytesleft) {
    const enc_desc *to = st->to_enc;
    if (to->save_udata)
        to->save_udata(st->to_enc_udata);
    unsigned char *start = *outbuf;
    size_t start_left = *outbytesleft;
    writer_fn writer = st->to_wchar ? to->output_wchar : to->output_char;
    bool expand = st->compose_tbl != NULL && st->compose_mode == 1;

    for (size_t i = 0; i < len / 4; ++i) {
        bool ok = expand && incs[i] >= 0xFFFF0000u
                      ? expand_composed(st, writer, incs[i], outbuf, outbytesleft)
                      : write_one(st, writer, incs[i], outbuf, outbytesleft);
        if (!ok) {
            *outbuf = start;
            *outbytesleft = start_left;
            if (to->restore_udata)
                to->restore_udata(st->to_enc_udata);
            return;
        }
    }
}
