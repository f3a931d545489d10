#include <errno.h>

#include "ascii.h"
#include "encoding_common.h"

namespace {

int read_ascii_char(generic_state *st, const unsigned char *in, size_t, uint32_t *inc) {
    if (in[0] >= 0x80)
        st->error = EILSEQ;
    else
        *inc = in[0];
    return 1;
}

int output_ascii_char(generic_state *st, uint32_t inc, unsigned char *out, size_t outbytesleft) {
    if (outbytesleft == 0) {
        st->error = E2BIG;
        return 0;
    }
    out[0] = (unsigned char)inc;
    return 1;
}

int ascii_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc) {
    *ucs4 = inc;
    *ucs4_len = 4;
    return 4;
}

int ucs4_to_ascii_inc(uint32_t *inc, const uint32_t *ucs4, size_t) {
    if (*ucs4 >= 0x80)
        return 0;
    *inc = *ucs4;
    return 4;
}

} // namespace

// ASCII keeps no state; its incs are the character codes, so the shared
// replacement data and hex digits serve it unchanged.
const enc_desc ascii_desc = {
    ASCII_REPLACEMENT_SLOTS,
    .init_udata = NULL,
    .save_udata = NULL,
    .restore_udata = NULL,
    .read_char = read_ascii_char,
    .read_wchar = NULL,
    .output_char = output_ascii_char,
    .output_wchar = NULL,
    .reset = NULL,
    .inc_to_ucs4 = ascii_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_ascii_inc,
};
