// ISO-2022-KR incs are EUC-KR incs, mapped as EUC-KR maps them.

#include "euckr.h"
#include "iso2022kr.h"

int iso2022kr_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc) {
    return euckr_inc_to_ucs4(ucs4, ucs4_len, inc);
}

int ucs4_to_iso2022kr_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len) {
    uint32_t code = *ucs4;
    // Written as they stand they would shift or designate.
    if (code == ISO2022KR_SO || code == ISO2022KR_SI || code == ISO2022KR_DESIGNATOR[0])
        return 0;
    return ucs4_to_euckr_inc(inc, ucs4, ucs4_len);
}
