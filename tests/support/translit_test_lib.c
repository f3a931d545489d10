/* A transliteration library of the tests' own, to exercise every outcome of
 * a transliteration call.  The engine gives it room for at least ten codes. */
#include <stddef.h>
#include <stdint.h>

__attribute__((visibility("default"))) int transliterate(uint32_t *buf, size_t *buf_len,
                                                         const uint32_t *ucs4, size_t ucs4_len) {
    if (ucs4_len < 4)
        return 0;
    switch (ucs4[0]) {
    case 0x10041: /* two representable codes */
        buf[0] = 'A';
        buf[1] = 'E';
        *buf_len = 8;
        return 1;
    case 0x10043: /* an empty transliteration: the character is dropped */
        *buf_len = 0;
        return 1;
    case 0x10044: /* three codes, the second one not representable */
        buf[0] = 'a';
        buf[1] = 0x10000;
        buf[2] = 'b';
        *buf_len = 12;
        return 1;
    case 0x10045: /* claims more than the buffer holds */
        buf[0] = 'z';
        *buf_len = 4 * 1000;
        return 1;
    default: /* 0x10042 and all others: no transliteration */
        return 0;
    }
}
