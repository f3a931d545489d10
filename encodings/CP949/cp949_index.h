#ifndef CP949_INDEX_H
#define CP949_INDEX_H

// CP949's counterpart of euckr_index.h: from any two bytes b0 b1 to the
// Unicode value of the character that begins there, b0 itself when it is
// ASCII, 0 when b0 b1 is no mapped pair.  EUC-KR's index with the extension
// pairs added, so that the EUC-KR square reads exactly as in EUC-KR.  Built
// at compile time; a test checks it against the reader and the table search
// for all 65,536 values.

#include <stdint.h>

#include "cp949ext_tbl.h"
#include "euckr_index.h"

constexpr euckr_index_t make_cp949_index() {
    euckr_index_t index = make_euckr_index();
    for (const auto &pair : cp949ext2uni_tbl)
        index.ucs[pair[0]] = (uint16_t)pair[1];
    return index;
}

// Made in cp949_index.cpp (dense_index.h).
[[gnu::visibility("hidden")]] extern const euckr_index_t CP949_INDEX;
template <> struct dense_index_maker<CP949_INDEX> {
    static constexpr euckr_index_t make() { return make_cp949_index(); }
};

inline uint32_t cp949_index_lookup(unsigned b0, unsigned b1) {
    return CP949_INDEX.ucs[(b0 & 0xFF) << 8 | (b1 & 0xFF)];
}

#endif
