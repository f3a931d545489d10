#include "euckr_index.h"
#include "dense_table_homes.h"

template struct utf8_forms_home<EUCKR_INDEX>;

// What the loops from ISO-2022-KR to UTF-8 take for granted of the table
// (kernels/iso2022/iso2022kr_utf8_target.h): a pair is never ASCII, so each
// form of a pair is two or three bytes.
constexpr bool pairs_take_two_or_three_bytes(const utf8_form_table &forms) {
    for (unsigned key = 0x8000; key < 0x10000; ++key) {
        uint32_t form = forms.form[key];
        if (form != 0 && (form >> 24 < 2 || form >> 24 > 3))
            return false;
    }
    return true;
}
static_assert(pairs_take_two_or_three_bytes(utf8_forms_of(make_euckr_index())));
