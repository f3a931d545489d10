#ifndef TOY_TRAITS_H
#define TOY_TRAITS_H

#include "encoding_traits.h"
#include "toy.h"

struct toy_traits {
    static constexpr icv_family family = icv_family::none;
    static constexpr const enc_desc &desc = toy_desc;
};

#endif
