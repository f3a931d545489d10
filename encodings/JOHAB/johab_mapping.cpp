// JOHAB <-> Unicode.  ASCII maps to itself, Hangul by its bit fields, the
// symbols and Hanja through the generated pair table.

#include "johab.h"
#include "johab_tbl.h"
#include "pair_table.h"

int johab_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc) {
    uint32_t value;
    if (inc < 0x80) {
        value = inc;
    } else if (johab_is_hangul_lead(inc >> 8)) {
        if ((value = johab_hangul_to_ucs4(inc)) == 0)
            return 0;
    } else if (!find_pair_value(johab2uni_tbl, inc, &value)) {
        return 0;
    }
    *ucs4 = value;
    *ucs4_len = 4;
    return 4;
}

int ucs4_to_johab_inc(uint32_t *inc, const uint32_t *ucs4, size_t) {
    uint32_t code = *ucs4, value;
    if (code < 0x80) {
        value = code;
    } else if ((value = ucs4_to_johab_hangul(code)) == 0 &&
               !find_pair_value(uni2johab_tbl, code, &value)) {
        return 0;
    }
    *inc = value;
    return 4;
}
