/* Fuzzes the conversion calls under MemorySanitizer, which needs every byte
 * of code instrumented: so this target is plain C and the module uses no C++
 * library.  The first byte chooses the flags (its top bit: build the input
 * with fuzz_expand.h), the second the output room per call (0xC0 and up:
 * plenty, so the specialised loop's blocks run).  Every call is made on the
 * module and on the reference model, which must agree on the result, errno,
 * the input used and every byte written; comparing the bytes also reads
 * them, so one written from uninitialised memory is reported. */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "euckr_ucs4be_model.h"
#include "fuzz_expand.h"
#include "generic_iconv.h"

#define CHECK(cond)                                                                 \
    do {                                                                            \
        if (!(cond)) {                                                              \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            abort();                                                                \
        }                                                                           \
    } while (0)

enum { MAX_TEXT = 4096, PLENTY = 24 * MAX_TEXT + 64 };

static unsigned char out[PLENTY], model_out[PLENTY];

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static int model_loaded = -1;
    if (model_loaded < 0)
        model_loaded = ref_load_mapping(ICV_DUMP_PATH) == 0;
    CHECK(model_loaded);
    if (size < 2)
        return 0;
    static const uint32_t flag_bits[] = {ICVF_DROP_ILLEGAL, ICVF_SUBST_ILLEGAL, ICVF_HEX_ILLEGAL,
                                         ICVF_UNHEX_ILLEGAL, ICVF_UNHEX_NONID};
    uint32_t flags = 0;
    for (unsigned i = 0; i < 5; ++i)
        if (data[0] & (1u << i))
            flags |= flag_bits[i];
    size_t room = data[1] >= 0xC0 ? PLENTY : 1 + data[1] % 64;
    int expand = data[0] & 0x80;
    int str_flags = (int)(flags & ICVF_SUBST_ILLEGAL) | (data[0] & 0x20 ? (int)ICVF_SKIP_NUL : 0);
    data += 2;
    size -= 2;
    size_t n = size < MAX_TEXT ? size : MAX_TEXT;
    unsigned char *input = malloc(expand ? MAX_TEXT : (n ? n : 1));
    if (expand)
        n = fuzz_expand(data, size, input, MAX_TEXT);
    else
        memcpy(input, data, n);

    void *cd = _icv_open_attr((int)flags, NULL);
    ref_state model;
    ref_open(&model, flags);
    const char *in = (const char *)input;
    size_t left = n;
    for (int calls = 0; calls < 100000 && left > 0; ++calls) {
        const unsigned char *model_in = (const unsigned char *)in;
        size_t model_left = left, o_left = room, model_room = room;
        char *o = (char *)out;
        unsigned char *model_o = model_out;
        int model_err = 0;
        errno = 0;
        size_t r = _icv_iconv(cd, &in, &left, &o, &o_left);
        int err = errno;
        size_t model_r = ref_iconv(&model, &model_in, &model_left, &model_o, &model_room,
                                   &model_err);
        CHECK(r == model_r && err == model_err);
        CHECK(left == model_left && o_left == model_room);
        CHECK(memcmp(out, model_out, room - o_left) == 0);
        if (r == (size_t)-1 && (err == EILSEQ || err == EINVAL)) {
            ++in; /* step over the bad byte and go on */
            --left;
        } else if (r == (size_t)-1 && err == E2BIG && room - o_left == 0 && room < 48) {
            room = 48;
        }
    }
    char *o = (char *)out;
    unsigned char *model_o = model_out;
    size_t o_left = 64, model_room = 64;
    int model_err = 0;
    CHECK(_icv_iconv(cd, NULL, NULL, &o, &o_left) ==
          ref_reset(&model, &model_o, &model_room, &model_err));
    CHECK(o_left == model_room && memcmp(out, model_out, 64 - o_left) == 0);
    _icv_close(cd);

    size_t in_len = n, out_len = room, model_in_len = n, model_out_len = room;
    errno = 0;
    size_t r = _icv_iconvstr((const char *)input, &in_len, (char *)out, &out_len, str_flags);
    int err = errno;
    CHECK(r == ref_iconvstr(input, &model_in_len, model_out, &model_out_len, str_flags, &model_err));
    CHECK(err == model_err && in_len == model_in_len && out_len == model_out_len);
    CHECK(memcmp(out, model_out, room - out_len) == 0);
    free(input);
    return 0;
}
