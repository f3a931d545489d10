#ifndef JOHAB_TRAITS_H
#define JOHAB_TRAITS_H

#include "encoding_traits.h"
#include "johab.h"
#ifndef ICV_TRAITS_DESCRIPTOR_ONLY
#include "johab_index.h"
#include "johab_reverse_index.h"
#endif

struct johab_traits {
    static constexpr icv_family family = icv_family::pair;
    static constexpr const enc_desc &desc = johab_desc;
#ifndef ICV_TRAITS_DESCRIPTOR_ONLY
    static constexpr const auto &index = JOHAB_INDEX;
    static constexpr const auto &reverse_index = JOHAB_REVERSE_INDEX;
    static constexpr bmp_flat reverse_flat() { return make_johab_reverse_flat(); }
    // Blocks of the reverse mapping keyed by UTF-8 (utf8_keyed_index.h),
    // checked where that index is made.
    static constexpr unsigned utf8_keyed_blocks = 544;
#endif
};

#endif
