// Reading and writing EUC-KR bytes.

#include <errno.h>
#include <string.h>

#include "encoding_common.h"
#include "euckr.h"

namespace {

constexpr bool in_gr94(unsigned b) { return b >= 0xA1 && b <= 0xFE; }

} // namespace

int read_euckr_char(generic_state *st, const unsigned char *inbuf,
                    size_t inbytesleft, uint32_t *inc) {
    ICV_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0);
    size_t len = 1;
    if (inbuf[0] >= 0x80) {
        // Any high byte last in the input is a truncated character, even one
        // that could never begin a pair.
        if (inbytesleft < 2) {
            st->error = EINVAL;
            return 0;
        }
        // A bad pair is two bytes long even when the second byte is ASCII.
        if (!in_gr94(inbuf[0]) || !in_gr94(inbuf[1])) {
            st->error = EILSEQ;
            return 2;
        }
        len = 2;
    }
    size_t ret_len = mb_to_inc(inbuf, len, inc);
    ICV_ASSERT(ret_len != 0);
    return (int)ret_len;
}

int output_euckr_char(generic_state *st, uint32_t inc, unsigned char *out,
                      size_t outbytesleft) {
    unsigned char mb[4];
    size_t len;
    inc_to_mb(mb, &len, inc);
    if (len > outbytesleft) {
        st->error = E2BIG;
        return 0;
    }
    memcpy(out, mb, len);
    return (int)len;
}
