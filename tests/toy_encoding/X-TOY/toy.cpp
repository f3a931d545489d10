#include <errno.h>

#include "encoding_common.h"
#include "toy.h"

namespace {

constexpr uint32_t FIRST_SYLLABLE = 0xAC00;

int read_toy_char(generic_state *st, const unsigned char *in, size_t, uint32_t *inc) {
    if (in[0] >= 0xC0)
        st->error = EILSEQ;
    else
        *inc = in[0];
    return 1;
}

int output_toy_char(generic_state *st, uint32_t inc, unsigned char *out, size_t outbytesleft) {
    if (outbytesleft == 0) {
        st->error = E2BIG;
        return 0;
    }
    out[0] = (unsigned char)inc;
    return 1;
}

int toy_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc) {
    *ucs4 = inc < 0x80 ? inc : FIRST_SYLLABLE + (inc - 0x80);
    *ucs4_len = 4;
    return 4;
}

int ucs4_to_toy_inc(uint32_t *inc, const uint32_t *ucs4, size_t) {
    uint32_t code = *ucs4;
    if (code < 0x80)
        *inc = code;
    else if (code >= FIRST_SYLLABLE && code < FIRST_SYLLABLE + 0x40)
        *inc = 0x80 + (code - FIRST_SYLLABLE);
    else
        return 0;
    return 4;
}

} // namespace

const enc_desc toy_desc = {
    ASCII_REPLACEMENT_SLOTS,
    .init_udata = NULL,
    .save_udata = NULL,
    .restore_udata = NULL,
    .read_char = read_toy_char,
    .read_wchar = NULL,
    .output_char = output_toy_char,
    .output_wchar = NULL,
    .reset = NULL,
    .inc_to_ucs4 = toy_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_toy_inc,
};
