#ifndef ISO2022KR_READ_INDEX_H
#define ISO2022KR_READ_INDEX_H

// A dense index from two bytes b0 b1 read in the shifted state, as they
// stand, to the Unicode value of the pair they make: EUC-KR's value of the
// same bytes with the high bits set, and 0 where either byte lies outside
// 0x21-0x7E or the pair has no value.  Keyed by the raw bytes, one load
// both checks a pair and maps it.  Built at compile time from EUC-KR's
// dense index, so the pair table stays the one source of the mapping.

#include <stdint.h>

#include "euckr_index.h"

struct iso2022kr_read_index_t {
    uint16_t ucs[256 * 256];
};

constexpr iso2022kr_read_index_t make_iso2022kr_read_index() {
    iso2022kr_read_index_t index{};
    for (unsigned b0 = 0x21; b0 <= 0x7E; ++b0)
        for (unsigned b1 = 0x21; b1 <= 0x7E; ++b1)
            index.ucs[b0 << 8 | b1] = EUCKR_INDEX.ucs[(b0 | 0x80) << 8 | (b1 | 0x80)];
    return index;
}

inline constexpr iso2022kr_read_index_t ISO2022KR_READ_INDEX = make_iso2022kr_read_index();

#endif
