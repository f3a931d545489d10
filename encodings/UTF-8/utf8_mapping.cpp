// The UTF-8 inc is the code point.

#include "utf8.h"

int utf8_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc) {
    *ucs4 = inc;
    *ucs4_len = 4;
    return 4;
}

int ucs4_to_utf8_inc(uint32_t *inc, const uint32_t *ucs4, size_t) {
    uint32_t code = *ucs4;
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    *inc = code;
    return 4;
}
