// The locale methods of the EUC-KR wide-character code.

#include <errno.h>

#include "encoding_common.h"
#include "euckr.h"

namespace {

constexpr uint32_t TWO_BYTE_MARK = 0x30000000u;

} // namespace

extern "C" int __mbtowc_euc_euckr(void *, wchar_t *pwc, const char *s, size_t n) {
    if (s == NULL)
        return 0; // no shift state
    if (n == 0)
        return -1;
    unsigned b0 = (unsigned char)s[0];
    if (b0 < 0x80) {
        if (pwc)
            *pwc = (wchar_t)b0;
        return b0 != 0 ? 1 : 0;
    }
    if (!is_gr94_byte(b0)) {
        errno = EILSEQ;
        return -1;
    }
    if (n < 2)
        return -1; // incomplete: errno left alone
    unsigned b1 = (unsigned char)s[1];
    if (!is_gr94_byte(b1)) {
        errno = EILSEQ;
        return -1;
    }
    if (pwc)
        *pwc = (wchar_t)(TWO_BYTE_MARK | (b0 & 0x7F) << 7 | (b1 & 0x7F));
    return 2;
}

// Each byte is stored before it is checked, as callers of the method expect.
extern "C" int __wctomb_euc_euckr(void *, char *s, wchar_t wc) {
    if (s == NULL)
        return 0;
    uint32_t u = (uint32_t)wc;
    if (u == 0xFFFFFFFFu)
        return -1;
    if (u <= 0x7F) {
        s[0] = (char)u;
        return 1;
    }
    if ((u & TWO_BYTE_MARK) != TWO_BYTE_MARK)
        return -1;
    unsigned b0 = 0x80 | ((u >> 7) & 0x7F);
    s[0] = (char)b0;
    if (!is_gr94_byte(b0))
        return -1;
    unsigned b1 = 0x80 | (u & 0x7F);
    s[1] = (char)b1;
    if (!is_gr94_byte(b1))
        return -1;
    return 2;
}
