#ifndef UCS4BE_H
#define UCS4BE_H

// UCS-4 big-endian: one 32-bit code per character, most significant byte
// first, never a byte-order mark.  The inc is the code itself.

#include <stdint.h>

#include "generic_iconv.h"
#include "private_data.h"

extern "C" ICV_EXPORT const enc_desc ucs4be_desc;

// Its private data is the byte-order word of ucs_common.h.
template <> struct icv_private_data<ucs4be_desc> {
    using type = uint32_t;
};

int read_ucs4_char(generic_state *st, const unsigned char *inbuf,
                   size_t inbytesleft, uint32_t *inc);
int output_ucs4_char(generic_state *st, uint32_t inc, unsigned char *out,
                     size_t outbytesleft);
int dummy_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc);
int dummy_ucs4_to_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len);

#endif
