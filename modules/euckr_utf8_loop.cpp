// The conversion loop specialised for EUC-KR -> UTF-8: the engine's loop
// template with the bulk step of pairs_utf8_bulk.h over a table of the UTF-8
// forms of EUC-KR's dense index, made at compile time.  A handle that needs
// anything of the general machinery takes the engine's loop instead.

#include "euckr.h"
#include "euckr_index.h"
#include "pairs_utf8_bulk.h"
#include "specialised_binding.h"
#include "utf8.h"

namespace {

constexpr utf8_form_table EUCKR_UTF8_FORMS = utf8_forms_of(EUCKR_INDEX);

struct euckr_utf8_ops : generic_ops {
    [[maybe_unused]] static constexpr bool general = false;
    static void bulk(generic_state *st, cursor &c) { pairs_to_utf8_bulk<EUCKR_UTF8_FORMS>(st, c); }
};

} // namespace

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf, size_t *inbytesleft,
                         unsigned char **outbuf, size_t *outbytesleft) {
    return specialised_iconv<euckr_desc, utf8_desc, euckr_utf8_ops>(
        st, inbuf, inbytesleft, outbuf, outbytesleft);
}
