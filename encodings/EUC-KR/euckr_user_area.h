#ifndef EUCKR_USER_AREA_H
#define EUCKR_USER_AREA_H

// The user-defined rows 0xC9 and 0xFE of EUC-KR map by arithmetic onto a
// block of the private use area, in row order: cells 0xA1-0xF9 of row 0xC9
// to U+F700-U+F758, row 0xFE to U+F75E-U+F7BB.  The cells 0xC9FA-0xC9FE are
// ordinary table pairs instead, yet U+F759-U+F75D still map back onto them
// by the same arithmetic.  The whole block U+F700-U+F8FF is reserved for
// the scheme: a value in it is never looked up in the reverse table, and
// U+F7BC-U+F8FF have no EUC-KR form.

#include <stdint.h>

inline constexpr uint32_t EUCKR_CELLS_PER_ROW = 94;                    // 0xA1-0xFE
inline constexpr uint32_t EUCKR_ROW_C9_UCS4 = 0xF700;                  // 0xC9A1
inline constexpr uint32_t EUCKR_ROW_FE_UCS4 = 0xF700 + EUCKR_CELLS_PER_ROW; // 0xFEA1
inline constexpr uint32_t EUCKR_ROW_C9_TABLE_CELLS = 0xC9FA; // from here on: the table
inline constexpr uint32_t EUCKR_USER_BLOCK_LAST = 0xF8FF;

// The Unicode value of a two-byte inc of the arithmetic rows; 0 for any
// other inc, 0xC9FA-0xC9FE included.
constexpr uint32_t euckr_user_area_to_ucs4(uint32_t inc) {
    uint32_t row = inc >> 8, cell = inc & 0xFF;
    if (row == 0xC9 && inc < EUCKR_ROW_C9_TABLE_CELLS)
        return EUCKR_ROW_C9_UCS4 + (cell - 0xA1);
    if (row == 0xFE)
        return EUCKR_ROW_FE_UCS4 + (cell - 0xA1);
    return 0;
}

constexpr bool euckr_in_user_block(uint32_t code) {
    return code >= EUCKR_ROW_C9_UCS4 && code <= EUCKR_USER_BLOCK_LAST;
}

// The inc of a code of the reserved block; 0 when it has no EUC-KR form.
constexpr uint32_t ucs4_to_euckr_user_area(uint32_t code) {
    uint32_t offset = code - EUCKR_ROW_C9_UCS4;
    if (offset < EUCKR_CELLS_PER_ROW) // U+F759-U+F75D land on 0xC9FA-0xC9FE
        return 0xC9A1 + offset;
    if (offset < 2 * EUCKR_CELLS_PER_ROW)
        return 0xFEA1 + (offset - EUCKR_CELLS_PER_ROW);
    return 0;
}

#endif
