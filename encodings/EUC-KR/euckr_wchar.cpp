// EUC-KR text held as wide characters: four-byte units in host byte order,
// copied byte by byte so a unit need not be aligned.

#include <errno.h>
#include <string.h>

#include "encoding_common.h"
#include "euckr.h"

int euckr_to_wc(wchar_t *pwc, const char *s, size_t n) {
    return __mbtowc_euc_euckr(NULL, pwc, s, n);
}

int wc_to_euckr(char *s, wchar_t wc) {
    return __wctomb_euc_euckr(NULL, s, wc);
}

int read_euckr_wchar(generic_state *st, const unsigned char *inbuf,
                     size_t inbytesleft, uint32_t *inc) {
    ICV_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0);
    if (inbytesleft < 4) {
        st->error = EINVAL;
        return 0;
    }
    uint32_t unit;
    memcpy(&unit, inbuf, sizeof unit);
    if (unit == 0) {
        *inc = 0;
        return 4;
    }
    char mb[2];
    int n = wc_to_euckr(mb, (wchar_t)unit);
    if (n < 1) {
        st->error = EILSEQ; // the whole unit is the bad sequence
        return 4;
    }
    mb_to_inc(reinterpret_cast<const unsigned char *>(mb), (size_t)n, inc);
    return 4;
}

int output_euckr_wchar(generic_state *st, uint32_t inc, unsigned char *out,
                       size_t outbytesleft) {
    if (outbytesleft < 4) {
        st->error = E2BIG;
        return 0;
    }
    unsigned char mb[4];
    size_t len;
    inc_to_mb(mb, &len, inc);
    wchar_t wc = 0;
    euckr_to_wc(&wc, reinterpret_cast<const char *>(mb), len);
    uint32_t unit = (uint32_t)wc;
    memcpy(out, &unit, sizeof unit);
    return 4;
}
