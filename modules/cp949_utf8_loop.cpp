// The conversion loop specialised for CP949 -> UTF-8: the engine's loop
// template with the bulk step of pairs_utf8_bulk.h over a table of the UTF-8
// forms of CP949's dense index, made at compile time.  A handle that needs
// anything of the general machinery takes the engine's loop instead.

#include "cp949.h"
#include "cp949_index.h"
#include "pairs_utf8_bulk.h"
#include "specialised_binding.h"
#include "utf8.h"

namespace {

constexpr utf8_form_table CP949_UTF8_FORMS = utf8_forms_of(CP949_INDEX);

struct cp949_utf8_ops : generic_ops {
    [[maybe_unused]] static constexpr bool general = false;
    static void bulk(generic_state *st, cursor &c) { pairs_to_utf8_bulk<CP949_UTF8_FORMS>(st, c); }
};

} // namespace

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf, size_t *inbytesleft,
                         unsigned char **outbuf, size_t *outbytesleft) {
    return specialised_iconv<cp949_desc, utf8_desc, cp949_utf8_ops>(
        st, inbuf, inbytesleft, outbuf, outbytesleft);
}
