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

inline constexpr unsigned CP949_REVERSE_BLOCKS = bmp_blocks_used(make_cp949_reverse_flat());
inline constexpr bmp_index<CP949_REVERSE_BLOCKS> CP949_REVERSE_INDEX =
    fold_bmp<CP949_REVERSE_BLOCKS>(make_cp949_reverse_flat());

#endif
