// Reading and writing JOHAB bytes.

#include <errno.h>

#include "encoding_common.h"
#include "johab.h"

// Single bytes below 0x80 are ASCII, 0x5C the backslash: hex escapes and
// other ASCII text pass through unchanged.  A byte that cannot begin a
// pair, or a lead byte followed by a byte that cannot end a pair of its
// kind, is an illegal sequence of one byte: the next byte is read afresh,
// so an ASCII byte after a bad byte is never lost.  A lead byte alone at
// the end of the input is a truncated character.
int read_johab_char(generic_state *st, const unsigned char *inbuf,
                    size_t inbytesleft, uint32_t *inc) {
    ICV_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0);
    unsigned b0 = inbuf[0];
    if (b0 < 0x80) {
        *inc = b0;
        return 1;
    }
    bool hangul = johab_is_hangul_lead(b0);
    if (!hangul && !johab_is_symbol_lead(b0)) {
        st->error = EILSEQ;
        return 1;
    }
    if (inbytesleft < 2) {
        st->error = EINVAL;
        return 0;
    }
    if (hangul ? !johab_is_hangul_trail(inbuf[1]) : !johab_is_symbol_trail(inbuf[1])) {
        st->error = EILSEQ;
        return 1;
    }
    mb_to_inc(inbuf, 2, inc);
    return 2;
}

int output_johab_char(generic_state *st, uint32_t inc, unsigned char *out,
                      size_t outbytesleft) {
    return output_inc_bytes(st, inc, out, outbytesleft);
}
