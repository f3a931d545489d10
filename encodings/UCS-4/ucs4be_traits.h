#ifndef UCS4BE_TRAITS_H
#define UCS4BE_TRAITS_H

#include "encoding_traits.h"
#include "ucs4be.h"

struct ucs4be_traits {
    static constexpr icv_family family = icv_family::ucs4;
    static constexpr const enc_desc &desc = ucs4be_desc;
};

#endif
