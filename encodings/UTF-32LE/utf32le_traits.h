#ifndef UTF32LE_TRAITS_H
#define UTF32LE_TRAITS_H

#include "encoding_traits.h"
#include "utf32le.h"

struct utf32le_traits {
    static constexpr icv_family family = icv_family::none;
    static constexpr const enc_desc &desc = utf32le_desc;
};

#endif
