#ifndef ISO2022KR_WRITE_INDEX_H
#define ISO2022KR_WRITE_INDEX_H

// What the writer puts down for a code, as a dense index over the BMP
// (bmp_index.h), for the conversion loops that write ISO-2022-KR: EUC-KR's
// reverse mapping (euckr_reverse_index.h) with each pair as the two bytes
// written between SO and SI (the EUC-KR bytes less their high bits, the
// first in the low 8 bits).  A value above 0xFF is a pair, one below is an
// ASCII byte, and 0 is a code without a plain form: U+0000, a code EUC-KR
// lacks, and SO, SI and ESC, which ucs4_to_iso2022kr_inc refuses.  Built at
// compile time; a test checks it against ucs4_to_iso2022kr_inc for every
// BMP code.

#include <stdint.h>

#include "bmp_index.h"
#include "euckr_reverse_index.h"
#include "iso2022kr.h"

constexpr bmp_flat make_iso2022kr_write_flat() {
    bmp_flat flat = make_euckr_reverse_flat();
    const unsigned char controls[] = {ISO2022KR_SO, ISO2022KR_SI, ISO2022KR_DESIGNATOR[0]};
    for (unsigned char control : controls)
        flat.value[control] = 0;
    for (uint16_t &value : flat.value)
        if (value > 0xFF)
            value &= 0x7F7F;
    return flat;
}

// Made in iso2022kr_write_index.cpp (dense_index.h), which checks the count of blocks.
inline constexpr unsigned ISO2022KR_WRITE_BLOCKS = 147;
[[gnu::visibility("hidden")]] extern const bmp_index<ISO2022KR_WRITE_BLOCKS> ISO2022KR_WRITE_INDEX;

#endif
