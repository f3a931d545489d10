#ifndef UTF32LE_TRAITS_H
#define UTF32LE_TRAITS_H

#include "encoding_traits.h"
#include "unicode_forms.h"
#include "utf32le.h"

struct utf32le_traits {
    static constexpr icv_family family = icv_family::utf32;
    // The order of its units: the halves of its family pick their kernels by it.
    static constexpr unit_order order = unit_order::little;
    static constexpr const enc_desc &desc = utf32le_desc;
};

#endif
