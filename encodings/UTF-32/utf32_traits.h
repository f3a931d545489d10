#ifndef UTF32_TRAITS_H
#define UTF32_TRAITS_H

#include "encoding_traits.h"
#include "utf32.h"

struct utf32_traits {
    static constexpr icv_family family = icv_family::none;
    static constexpr const enc_desc &desc = utf32_desc;
};

#endif
