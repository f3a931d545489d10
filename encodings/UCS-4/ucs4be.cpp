// The UCS-4 big-endian reader, writer and identity mapping.

#include <errno.h>

#include "encoding_common.h"
#include "ucs4be.h"
#include "ucs4be_write.h"
#include "ucs_common.h"

int read_ucs4_char(generic_state *st, const unsigned char *inbuf,
                   size_t inbytesleft, uint32_t *inc) {
    ICV_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0);
    if (inbytesleft < 4) {
        st->error = EINVAL;
        return 0;
    }
    if (ucs_unsettled(st->from_enc_udata))
        set_endianness(static_cast<uint32_t *>(st->from_enc_udata), inbuf);
    uint32_t code = (uint32_t)inbuf[0] << 24 | (uint32_t)inbuf[1] << 16 |
                    (uint32_t)inbuf[2] << 8 | inbuf[3];
    if (code == 0xFEFF) {
        *inc = GENERIC_NO_CHAR; // a byte-order mark anywhere is dropped
    } else if (code == 0xFFFE || code == 0xFFFF || code > 0x7FFFFFFF ||
               (code >= 0xD800 && code <= 0xDFFF)) {
        st->error = EILSEQ;
    } else {
        *inc = code;
    }
    return 4;
}

int output_ucs4_char(generic_state *st, uint32_t inc, unsigned char *out,
                     size_t outbytesleft) {
    return write_ucs4be(st, inc, out, outbytesleft);
}

int dummy_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc) {
    if (inc == GENERIC_NO_CHAR)
        return -1;
    *ucs4 = inc;
    *ucs4_len = 4;
    return 4;
}

int dummy_ucs4_to_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len) {
    ICV_ASSERT(ucs4_len == sizeof(unsigned));
    *inc = *ucs4;
    return 4;
}

// The byte-order word is the only state, and it is never checkpointed: a
// write that fails leaves it settled, which changes nothing.
const enc_desc ucs4be_desc = {
    ASCII_REPLACEMENT_SLOTS,
    .init_udata = init_unicode_udata,
    .save_udata = NULL,
    .restore_udata = NULL,
    .read_char = read_ucs4_char,
    .read_wchar = NULL,
    .output_char = output_ucs4_char,
    .output_wchar = NULL,
    .reset = NULL,
    .inc_to_ucs4 = dummy_inc_to_ucs4,
    .ucs4_to_inc = dummy_ucs4_to_inc,
};
