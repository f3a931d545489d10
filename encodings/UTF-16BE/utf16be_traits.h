#ifndef UTF16BE_TRAITS_H
#define UTF16BE_TRAITS_H

#include "encoding_traits.h"
#include "utf16be.h"

struct utf16be_traits {
    static constexpr icv_family family = icv_family::none;
    static constexpr const enc_desc &desc = utf16be_desc;
};

#endif
