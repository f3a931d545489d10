#ifndef UTF32BE_TRAITS_H
#define UTF32BE_TRAITS_H

#include "encoding_traits.h"
#include "unicode_forms.h"
#include "utf32be.h"

struct utf32be_traits {
    static constexpr icv_family family = icv_family::utf32;
    // The order of its units: the halves of its family pick their kernels by it.
    static constexpr unit_order order = unit_order::big;
    static constexpr const enc_desc &desc = utf32be_desc;
};

#endif
