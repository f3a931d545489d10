#ifndef UTF16LE_TRAITS_H
#define UTF16LE_TRAITS_H

#include "encoding_traits.h"
#include "utf16le.h"

struct utf16le_traits {
    static constexpr icv_family family = icv_family::none;
    static constexpr const enc_desc &desc = utf16le_desc;
};

#endif
