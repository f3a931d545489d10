#ifndef EUCKR_TRAITS_H
#define EUCKR_TRAITS_H

#include "encoding_traits.h"
#include "euckr.h"
#ifndef ICV_TRAITS_DESCRIPTOR_ONLY
#include "euckr_index.h"
#include "euckr_reverse_index.h"
#endif

struct euckr_traits {
    static constexpr icv_family family = icv_family::pair;
    static constexpr const enc_desc &desc = euckr_desc;
#ifndef ICV_TRAITS_DESCRIPTOR_ONLY
    static constexpr const auto &index = EUCKR_INDEX;
    static constexpr const auto &reverse_index = EUCKR_REVERSE_INDEX;
    static constexpr bmp_flat reverse_flat() { return make_euckr_reverse_flat(); }
    // Blocks of the reverse mapping keyed by UTF-8 (utf8_keyed_index.h),
    // checked where that index is made.
    static constexpr unsigned utf8_keyed_blocks = 547;
#endif
};

#endif
