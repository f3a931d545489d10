// Writing UTF-8, shortest form.

#include <errno.h>
#include <string.h>

#include "icv_assert.h"
#include "utf8.h"

// Builds the character in a local buffer, the size of the inc choosing its length, and copies it
// out only once it is known to fit, so a failed call leaves the output untouched.
int output_utf8_char(generic_state *st, uint32_t inc, unsigned char *out,
                     size_t outbytesleft) {
    // ucs4_to_utf8_inc lets nothing else through.
    ICV_ASSERT(inc <= 0x10FFFF);
    unsigned char mb[4];
    size_t len;
    if (inc < 0x80) {
        mb[0] = (unsigned char)inc;
        len = 1;
    } else if (inc < 0x800) {
        mb[0] = (unsigned char)(0xC0 | inc >> 6);
        mb[1] = (unsigned char)(0x80 | (inc & 0x3F));
        len = 2;
    } else if (inc < 0x10000) {
        // U+AC00 gives 0xEA, 0xB0, 0x80: the top 4 bits, then two groups of 6.
        mb[0] = (unsigned char)(0xE0 | inc >> 12);
        mb[1] = (unsigned char)(0x80 | (inc >> 6 & 0x3F));
        mb[2] = (unsigned char)(0x80 | (inc & 0x3F));
        len = 3;
    } else {
        mb[0] = (unsigned char)(0xF0 | inc >> 18);
        mb[1] = (unsigned char)(0x80 | (inc >> 12 & 0x3F));
        mb[2] = (unsigned char)(0x80 | (inc >> 6 & 0x3F));
        mb[3] = (unsigned char)(0x80 | (inc & 0x3F));
        len = 4;
    }
    // Returning 0 is unambiguous, since even U+0000 takes one byte.
    if (len > outbytesleft) {
        st->error = E2BIG;
        return 0;
    }
    memcpy(out, mb, len);
    return (int)len;
}
