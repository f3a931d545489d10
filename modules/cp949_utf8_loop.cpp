// The conversion loop specialised for CP949 -> UTF-8: the engine's loop
// template with the bulk step of pairs_utf8_bulk.h over a table of the UTF-8
// forms of CP949's dense index, made at compile time.  A handle that needs
// anything of the general machinery takes the engine's loop instead.

#include "binding.h"
#include "cp949.h"
#include "cp949_index.h"
#include "pairs_utf8_bulk.h"
#include "utf8.h"

namespace {

constexpr utf8_form_table CP949_UTF8_FORMS = utf8_forms_of(CP949_INDEX);

struct cp949_utf8_ops : generic_ops {
    [[maybe_unused]] static constexpr bool general = false;
    static void bulk(generic_state *st, cursor &c) { pairs_to_utf8_bulk<CP949_UTF8_FORMS>(st, c); }
};

bool plain_pair(const generic_state *st) {
    return st->from_enc == &cp949_desc && st->to_enc == &utf8_desc && !st->from_wchar &&
           !st->to_wchar && st->direct_fn == NULL && st->compose_tbl == NULL &&
           (st->flags & (ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID)) == 0;
}

} // namespace

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf, size_t *inbytesleft,
                         unsigned char **outbuf, size_t *outbytesleft) {
    if (st != NULL && inbuf != NULL && *inbuf != NULL && plain_pair(st))
        return conversion_loop<cp949_utf8_ops>(st, inbuf, inbytesleft, outbuf, outbytesleft);
    return _generic_iconv(st, inbuf, inbytesleft, outbuf, outbytesleft);
}
