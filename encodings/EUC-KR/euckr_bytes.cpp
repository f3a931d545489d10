// Reading and writing EUC-KR bytes.

#include "encoding_common.h"
#include "euckr.h"
#include "euckr_read.h"

// Gives the descriptor's read_char slot a function to point at, while conversion loops can inline
// the same body from euckr_read.h.
int read_euckr_char(generic_state *st, const unsigned char *inbuf,
                    size_t inbytesleft, uint32_t *inc) {
    return read_euckr_bytes(st, inbuf, inbytesleft, inc);
}

int output_euckr_char(generic_state *st, uint32_t inc, unsigned char *out,
                      size_t outbytesleft) {
    return output_inc_bytes(st, inc, out, outbytesleft);
}
