#ifndef EUCKR_INDEX_H
#define EUCKR_INDEX_H

// A dense index from any two bytes b0 b1 to the Unicode value of the
// character that begins there: b0 itself when b0 is ASCII (whatever b1 is),
// the pair's value when b0 b1 is a mapped pair, 0 for a malformed or
// unmapped pair.  Built at compile time from euc2uni_tbl and the arithmetic
// of the user-defined rows, so the pair table stays the one source of the
// mapping; a test checks the index against the table search for all 65,536
// values.  One load, with no test of the lead byte first, is what lets a
// conversion loop run without a branch per character.

#include <stdint.h>

#include "dense_index.h"
#include "euc2uni_tbl.h"
#include "euckr_user_area.h"

struct euckr_index_t {
    uint16_t ucs[256 * 256];
};

constexpr euckr_index_t make_euckr_index() {
    euckr_index_t index{};
    for (unsigned b0 = 0; b0 < 0x80; ++b0)
        for (unsigned b1 = 0; b1 < 256; ++b1)
            index.ucs[b0 << 8 | b1] = (uint16_t)b0;
    for (unsigned cell = 0xA1; cell <= 0xFE; ++cell) {
        index.ucs[0xC900 | cell] = (uint16_t)euckr_user_area_to_ucs4(0xC900 | cell);
        index.ucs[0xFE00 | cell] = (uint16_t)euckr_user_area_to_ucs4(0xFE00 | cell);
    }
    for (const auto &pair : euc2uni_tbl)
        index.ucs[pair[0]] = (uint16_t)pair[1];
    return index;
}

// Made in euckr_index.cpp (dense_index.h).
[[gnu::visibility("hidden")]] extern const euckr_index_t EUCKR_INDEX;
template <> struct dense_index_maker<EUCKR_INDEX> {
    static constexpr euckr_index_t make() { return make_euckr_index(); }
};

// The value of the character beginning with b0 b1 (see above).
inline uint32_t euckr_index_lookup(unsigned b0, unsigned b1) {
    return EUCKR_INDEX.ucs[(b0 & 0xFF) << 8 | (b1 & 0xFF)];
}

#endif
