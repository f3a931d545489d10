// The conversion loop specialised for JOHAB -> UTF-8: the engine's loop
// template with the bulk step of pairs_utf8_bulk.h over a table of the UTF-8
// forms of JOHAB's dense index, made at compile time.  The block starts of
// that step hold for JOHAB's trail bytes below 0x80 as for CP949's; a byte
// that the reader does not take as a lead has no value in the index, so the
// step stops there and a turn decides.  A handle that needs anything of the
// general machinery takes the engine's loop instead.

#include "johab.h"
#include "johab_index.h"
#include "pairs_utf8_bulk.h"
#include "specialised_binding.h"
#include "utf8.h"

namespace {

constexpr utf8_form_table JOHAB_UTF8_FORMS = utf8_forms_of(JOHAB_INDEX);

struct johab_utf8_ops : generic_ops {
    [[maybe_unused]] static constexpr bool general = false;
    static void bulk(generic_state *st, cursor &c) { pairs_to_utf8_bulk<JOHAB_UTF8_FORMS>(st, c); }
};

} // namespace

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf, size_t *inbytesleft,
                         unsigned char **outbuf, size_t *outbytesleft) {
    return specialised_iconv<johab_desc, utf8_desc, johab_utf8_ops>(
        st, inbuf, inbytesleft, outbuf, outbytesleft);
}
