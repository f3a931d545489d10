// EUC-KR <-> Unicode.  ASCII maps to itself; the user-defined rows go by
// arithmetic (euckr_user_area.h); everything else through the sorted pair
// tables, searched by bisection.

#include "euc2uni_tbl.h"
#include "euckr.h"
#include "euckr_user_area.h"
#include "uni2euc.h"

namespace {

bool search_pairs(const uint32_t (*tbl)[2], unsigned count, uint32_t key,
                  uint32_t *value) {
    // The table must be sorted by ascending key and hold at least one pair, since a count of 0
    // would wrap hi to the largest unsigned value.
    unsigned lo = 0, hi = count - 1;
    while (lo <= hi) {
        unsigned mid = lo + (hi - lo) / 2;
        if (key < tbl[mid][0]) {
            // hi is unsigned, so mid - 1 at 0 would wrap round and send the search beyond the
            // table.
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
    uint32_t value;
    // 0xC9A1 becomes 0xF700 by arithmetic, while 0xC9FA yields 0 there and goes on to the table.
    if (inc < 0x80)
        value = inc;
    else if ((value = euckr_user_area_to_ucs4(inc)) != 0)
        ;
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
    else if (euckr_in_user_block(code)) {
        // 0xF7BC lies 188 past the block's start, beyond two rows of 94, so it yields 0.
        if ((value = ucs4_to_euckr_user_area(code)) == 0)
            return 0;
    } else if (!search_pairs(uni2euc_searched, UNI2EUC_SEARCHED_LEN, code, &value)) {
        return 0;
    }
    *inc = value;
    return 4;
}
