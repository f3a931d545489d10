// Reading and writing CP949 bytes.

#include <errno.h>

#include "cp949.h"
#include "encoding_common.h"

// A byte that cannot begin a character, or a lead byte followed by a byte
// that cannot end one, is an illegal sequence of one byte: the next byte is
// read afresh, so an ASCII byte (trail bytes include the ASCII letters)
// after a bad byte is never lost.  A lead byte alone at the end of the input
// is a truncated character.
int read_cp949_char(generic_state *st, const unsigned char *inbuf,
                    size_t inbytesleft, uint32_t *inc) {
    ICV_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0);
    unsigned b0 = inbuf[0];
    if (b0 < 0x80) {
        *inc = b0;
        return 1;
    }
    if (!cp949_is_lead(b0)) {
        st->error = EILSEQ;
        return 1;
    }
    if (inbytesleft < 2) {
        st->error = EINVAL;
        return 0;
    }
    if (!cp949_is_trail(inbuf[1])) {
        st->error = EILSEQ;
        return 1;
    }
    mb_to_inc(inbuf, 2, inc);
    return 2;
}

int output_cp949_char(generic_state *st, uint32_t inc, unsigned char *out,
                      size_t outbytesleft) {
    return output_inc_bytes(st, inc, out, outbytesleft);
}
