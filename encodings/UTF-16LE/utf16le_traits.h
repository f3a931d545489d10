#ifndef UTF16LE_TRAITS_H
#define UTF16LE_TRAITS_H

#include "encoding_traits.h"
#include "unicode_forms.h"
#include "utf16le.h"

struct utf16le_traits {
    static constexpr icv_family family = icv_family::utf16;
    // The order of its units: the halves of its family pick their kernels by it.
    static constexpr unit_order order = unit_order::little;
    static constexpr const enc_desc &desc = utf16le_desc;
};

#endif
