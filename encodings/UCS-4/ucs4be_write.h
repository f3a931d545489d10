#ifndef UCS4BE_WRITE_H
#define UCS4BE_WRITE_H

// Writing one UCS-4BE unit: the body of the output_char slot, inline so that
// a conversion loop specialised for this target can see into it.

#include <errno.h>
#include <string.h>

#include "generic_iconv.h"
#include "ucs_common.h"

inline void store_ucs4be(unsigned char *out, uint32_t code) {
    uint32_t be = __builtin_bswap32(code);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    be = code;
#endif
    memcpy(out, &be, 4);
}

// Settles the byte order before the room check, and keeps it settled when the
// write then fails: settling always stores the same value.
inline void settle_ucs4be_target(generic_state *st) {
    if (ucs_unsettled(st->to_enc_udata))
        assign_endianness(static_cast<uint32_t *>(st->to_enc_udata));
}

inline int write_ucs4be(generic_state *st, uint32_t inc, unsigned char *out,
                        size_t outbytesleft) {
    settle_ucs4be_target(st);
    if (outbytesleft < 4) {
        st->error = E2BIG;
        return 0;
    }
    store_ucs4be(out, inc);
    return 4;
}

#endif
