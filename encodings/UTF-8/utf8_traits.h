#ifndef UTF8_TRAITS_H
#define UTF8_TRAITS_H

#include "encoding_traits.h"
#include "utf8.h"

struct utf8_traits {
    static constexpr icv_family family = icv_family::utf8;
    static constexpr const enc_desc &desc = utf8_desc;
};

#endif
