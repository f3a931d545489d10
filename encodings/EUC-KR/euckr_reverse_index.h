#ifndef EUCKR_REVERSE_INDEX_H
#define EUCKR_REVERSE_INDEX_H

// The reverse mapping as a dense index over the BMP (bmp_index.h), for the
// conversion loops that write EUC-KR: what ucs4_to_euckr_inc finds for a
// code, as the bytes to write, the first in the low 8 bits (so one
// little-endian 16-bit store writes a pair, and a value below 0x100 is one
// ASCII byte).  0 for a code without an EUC-KR form, and for U+0000, which a
// loop leaves to the engine (a one-shot conversion may stop there).  Built
// at compile time from uni2euc_tbl and the arithmetic of the user-defined
// rows; a test checks it against ucs4_to_euckr_inc for every BMP code.

#include <stdint.h>

#include "bmp_index.h"
#include "euckr_user_area.h"
#include "uni2euc_tbl.h"
#include "word_access.h"

constexpr bmp_flat make_euckr_reverse_flat() {
    bmp_flat flat{};
    for (uint32_t code = 1; code < 0x80; ++code)
        flat.value[code] = (uint16_t)code;
    // The reserved block goes by arithmetic, never by the table.
    for (const auto &pair : uni2euc_tbl)
        if (!euckr_in_user_block(pair[0]))
            flat.value[pair[0]] = inc_bytes_in_order(pair[1]);
    for (uint32_t code = EUCKR_ROW_C9_UCS4; code <= EUCKR_USER_BLOCK_LAST; ++code)
        flat.value[code] = inc_bytes_in_order(ucs4_to_euckr_user_area(code));
    return flat;
}

// Made in euckr_reverse_index.cpp (dense_index.h), which checks the count of blocks.
inline constexpr unsigned EUCKR_REVERSE_BLOCKS = 147;
[[gnu::visibility("hidden")]] extern const bmp_index<EUCKR_REVERSE_BLOCKS> EUCKR_REVERSE_INDEX;

#endif
