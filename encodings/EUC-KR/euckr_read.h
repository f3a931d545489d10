#ifndef EUCKR_READ_H
#define EUCKR_READ_H

// Reading one EUC-KR character: the body of the read_char slot, inline so
// that a conversion loop specialised for EUC-KR can see into it.

#include <errno.h>

#include "encoding_common.h"

inline int read_euckr_bytes(generic_state *st, const unsigned char *inbuf,
                            size_t inbytesleft, uint32_t *inc) {
    ICV_ASSERT_IN(st != NULL && inbuf != NULL && inbytesleft != 0, "read_euckr_char");
    size_t len = 1;
    if (inbuf[0] >= 0x80) {
        // Any high byte last in the input is a truncated character, even one
        // that could never begin a pair.
        if (inbytesleft < 2) {
            st->error = EINVAL;
            return 0;
        }
        // A bad pair is two bytes long even when the second byte is ASCII.
        if (!is_gr94_byte(inbuf[0]) || !is_gr94_byte(inbuf[1])) {
            st->error = EILSEQ;
            return 2;
        }
        len = 2;
    }
    size_t ret_len = mb_to_inc(inbuf, len, inc);
    ICV_ASSERT_IN(ret_len != 0, "read_euckr_char");
    return (int)ret_len;
}

#endif
