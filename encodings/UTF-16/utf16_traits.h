#ifndef UTF16_TRAITS_H
#define UTF16_TRAITS_H

#include "encoding_traits.h"
#include "utf16.h"

struct utf16_traits {
    static constexpr icv_family family = icv_family::none;
    static constexpr const enc_desc &desc = utf16_desc;
};

#endif
