#ifndef ASCII_TRAITS_H
#define ASCII_TRAITS_H

#include "encoding_traits.h"
#include "ascii.h"

struct ascii_traits {
    static constexpr icv_family family = icv_family::ascii;
    static constexpr const enc_desc &desc = ascii_desc;
};

#endif
