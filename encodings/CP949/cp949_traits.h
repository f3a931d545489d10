#ifndef CP949_TRAITS_H
#define CP949_TRAITS_H

#include "encoding_traits.h"
#include "cp949.h"
#ifndef ICV_TRAITS_DESCRIPTOR_ONLY
#include "cp949_index.h"
#include "cp949_reverse_index.h"
#endif

struct cp949_traits {
    static constexpr icv_family family = icv_family::pair;
    static constexpr const enc_desc &desc = cp949_desc;
#ifndef ICV_TRAITS_DESCRIPTOR_ONLY
    static constexpr const auto &index = CP949_INDEX;
    static constexpr const auto &reverse_index = CP949_REVERSE_INDEX;
    static constexpr bmp_flat reverse_flat() { return make_cp949_reverse_flat(); }
    // Blocks of the reverse mapping keyed by UTF-8 (utf8_keyed_index.h),
    // checked where that index is made.
    static constexpr unsigned utf8_keyed_blocks = 547;
#endif
};

#endif
