#ifndef CP949_REVERSE_INDEX_H
#define CP949_REVERSE_INDEX_H

// The reverse mapping of CP949 as a dense index over the BMP, in the form of
// EUC-KR's (euckr_reverse_index.h): what ucs4_to_cp949_inc finds, as the
// bytes to write, first byte low; 0 for none and for U+0000.  The extension
// table wins over EUC-KR's mapping, as in the search.

#include "cp949ext_tbl.h"
#include "euckr_reverse_index.h"

constexpr bmp_flat make_cp949_reverse_flat() {
    bmp_flat flat = make_euckr_reverse_flat();
    for (const auto &pair : uni2cp949ext_tbl)
        flat.value[pair[0]] = inc_bytes_in_order(pair[1]);
    return flat;
}

// Made in cp949_reverse_index.cpp (dense_index.h), which checks the count of blocks.
inline constexpr unsigned CP949_REVERSE_BLOCKS = 147;
[[gnu::visibility("hidden")]] extern const bmp_index<CP949_REVERSE_BLOCKS> CP949_REVERSE_INDEX;

#endif
