#ifndef UTF32BE_TRAITS_H
#define UTF32BE_TRAITS_H

#include "encoding_traits.h"
#include "utf32be.h"

struct utf32be_traits {
    static constexpr icv_family family = icv_family::none;
    static constexpr const enc_desc &desc = utf32be_desc;
};

#endif
