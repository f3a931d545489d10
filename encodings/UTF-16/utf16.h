#ifndef UTF16_H
#define UTF16_H

// UTF-16: 16-bit units in the order a leading byte-order mark gives,
// little-endian without one; written with a mark first, then little-endian
// (unicode_forms.h).

#include "generic_iconv.h"
#include "private_data.h"

extern "C" ICV_EXPORT const enc_desc utf16_desc;

// Its private data is the byte-order word of unicode_forms.h.
template <> struct icv_private_data<utf16_desc> {
    using type = uint32_t;
};

#endif
