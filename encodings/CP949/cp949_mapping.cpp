// CP949 <-> Unicode.  Inside the EUC-KR square (both bytes 0xA1-0xFE) a pair
// means exactly what it means in EUC-KR, the user-defined rows included, so
// any EUC-KR text reads the same as CP949; the pairs outside it come from
// the extension table.

#include "cp949.h"
#include "cp949ext_tbl.h"
#include "encoding_common.h"
#include "euckr.h"
#include "pair_table.h"

namespace {

bool in_euckr_square(uint32_t inc) { return is_gr94_byte(inc >> 8) && is_gr94_byte(inc & 0xFF); }

} // namespace

int cp949_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc) {
    if (inc < 0x80 || in_euckr_square(inc))
        return euckr_inc_to_ucs4(ucs4, ucs4_len, inc);
    uint32_t value;
    if (!find_pair_value(cp949ext2uni_tbl, inc, &value))
        return 0;
    *ucs4 = value;
    *ucs4_len = 4;
    return 4;
}

// The extension is searched first: the five syllables that EUC-KR keeps in
// its user-defined row 0xC9 (0xC9FA-0xC9FE) have a position of their own in
// CP949, and that is where other CP949 software expects them.
int ucs4_to_cp949_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len) {
    if (find_pair_value(uni2cp949ext_tbl, *ucs4, inc))
        return 4;
    return ucs4_to_euckr_inc(inc, ucs4, ucs4_len);
}
