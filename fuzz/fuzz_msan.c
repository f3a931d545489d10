/* Fuzzes the conversion calls under MemorySanitizer, which needs every byte
 * of code instrumented: so this target is plain C and the module uses no C++
 * library.  Each input is converted under the flags its first byte chooses,
 * with the output room its second byte chooses, and every output byte is
 * touched so that one written from uninitialised memory is reported. */
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "generic_iconv.h"

static unsigned checksum(const unsigned char *p, size_t n) {
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum = sum * 31 + p[i];
    return sum;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    static const uint32_t flag_bits[] = {ICVF_DROP_ILLEGAL, ICVF_SUBST_ILLEGAL, ICVF_HEX_ILLEGAL,
                                         ICVF_UNHEX_ILLEGAL, ICVF_UNHEX_NONID};
    uint32_t flags = 0;
    for (unsigned i = 0; i < 5; ++i)
        if (data[0] & (1u << i))
            flags |= flag_bits[i];
    size_t room = 1 + data[1] % 64;
    data += 2;
    size -= 2;
    unsigned char *input = malloc(size ? size : 1);
    memcpy(input, data, size);
    unsigned char out[64];
    volatile unsigned sink = 0;

    void *cd = _icv_open_attr((int)flags, NULL);
    const char *in = (const char *)input;
    size_t left = size;
    for (int calls = 0; calls < 100000 && left > 0; ++calls) {
        char *o = (char *)out;
        size_t o_left = room;
        size_t r = _icv_iconv(cd, &in, &left, &o, &o_left);
        int err = errno;
        sink += checksum(out, room - o_left);
        if (r == (size_t)-1 && (err == EILSEQ || err == EINVAL)) {
            ++in; /* step over the bad byte and go on */
            --left;
        } else if (r == (size_t)-1 && err == E2BIG && room - o_left == 0 && room < 48) {
            room = 48;
        }
    }
    char *o = (char *)out;
    size_t o_left = sizeof out;
    _icv_iconv(cd, NULL, NULL, &o, &o_left);
    sink += checksum(out, sizeof out - o_left);
    _icv_close(cd);

    size_t in_len = size, out_len = sizeof out;
    _icv_iconvstr((const char *)input, &in_len, (char *)out, &out_len, (int)(flags & 3));
    sink += checksum(out, sizeof out - out_len);
    free(input);
    (void)sink;
    return 0;
}
