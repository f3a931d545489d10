#ifndef ISO2022KR_TRAITS_H
#define ISO2022KR_TRAITS_H

// Its kernels read EUC-KR's dense index and its own write index directly.

#include "encoding_traits.h"
#include "iso2022kr.h"

struct iso2022kr_traits {
    static constexpr icv_family family = icv_family::iso2022;
    static constexpr const enc_desc &desc = iso2022kr_desc;
};

#endif
