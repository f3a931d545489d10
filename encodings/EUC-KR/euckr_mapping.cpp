// EUC-KR <-> Unicode.  ASCII maps to itself; the user-defined rows 0xC9 and
// 0xFE map by arithmetic onto the private use area from U+F700; everything
// else goes through the sorted pair table.

#include "encoding_common.h"
#include "euc2uni_tbl.h"
#include "euckr.h"

namespace {

// This module only reads EUC-KR, so the reverse table is a placeholder; the
// search is written for a full table of pairs sorted by Unicode value.
constexpr uint32_t uni2euc_tbl[][2] = {{0, 0}};
constexpr unsigned UNI2EUC_TBL_LEN = sizeof uni2euc_tbl / sizeof uni2euc_tbl[0];

constexpr uint32_t PUA_BASE = 0xF700;      // row 0xC9, cells 0xA1-0xF9
constexpr uint32_t PUA_ROW_FE = 0xF75E;    // row 0xFE
constexpr uint32_t PUA_BLOCK_END = 0xF8FF; // the block reserved for the scheme

bool search_pairs(const uint32_t (*tbl)[2], unsigned count, uint32_t key,
                  uint32_t *value) {
    unsigned lo = 0, hi = count - 1;
    while (lo <= hi) {
        unsigned mid = lo + (hi - lo) / 2;
        if (key < tbl[mid][0]) {
            if (mid == 0)
                return false;
            hi = mid - 1;
        } else if (key > tbl[mid][0]) {
            lo = mid + 1;
        } else {
            *value = tbl[mid][1];
            return true;
        }
    }
    return false;
}

} // namespace

int euckr_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc) {
    uint32_t row = (inc >> 8) & 0xFF, cell = inc & 0xFF, value;
    if (inc < 0x80)
        value = inc;
    else if (row == 0xC9 && inc < 0xC9FA) // 0xC9FA-0xC9FE are in the table
        value = PUA_BASE + (cell - 0xA1);
    else if (row == 0xFE)
        value = PUA_ROW_FE + (cell - 0xA1);
    else if (!search_pairs(euc2uni_tbl, EUC2UNI_TBL_LEN, inc, &value))
        return 0;
    *ucs4 = value;
    *ucs4_len = 4;
    return 4;
}

int ucs4_to_euckr_inc(uint32_t *inc, const uint32_t *ucs4, size_t) {
    uint32_t code = *ucs4, value;
    if (code < 0x80)
        value = code;
    else if (code > 0xFFFF)
        return 0;
    else if (code >= PUA_BASE && code <= PUA_BLOCK_END) {
        if (code < PUA_ROW_FE)
            value = 0xC9A1 + (code - PUA_BASE);
        else if (code <= PUA_ROW_FE + 93)
            value = 0xFEA1 + (code - PUA_ROW_FE);
        else
            return 0;
    } else if (!search_pairs(uni2euc_tbl, UNI2EUC_TBL_LEN, code, &value)) {
        return 0;
    }
    *inc = value;
    return 4;
}
