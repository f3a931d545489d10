// The conversion loop specialised for JOHAB -> UCS-4BE: the engine's loop
// template with the bulk step of pairs_ucs4be_bulk.h over JOHAB's dense
// index.  A byte that the reader does not take as a lead has no value in
// the index, so the step stops there and a turn decides.  A handle that
// needs anything of the general machinery takes the engine's loop instead.

#include "binding.h"
#include "johab.h"
#include "johab_index.h"
#include "pairs_ucs4be_bulk.h"
#include "ucs4be.h"

namespace {

struct johab_ucs4be_ops : generic_ops {
    [[maybe_unused]] static constexpr bool general = false;
    static void bulk(generic_state *st, cursor &c) { pairs_to_ucs4be_bulk<JOHAB_INDEX>(st, c); }
};

bool plain_pair(const generic_state *st) {
    return st->from_enc == &johab_desc && st->to_enc == &ucs4be_desc && !st->from_wchar &&
           !st->to_wchar && st->direct_fn == NULL && st->compose_tbl == NULL &&
           (st->flags & (ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID)) == 0;
}

} // namespace

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf, size_t *inbytesleft,
                         unsigned char **outbuf, size_t *outbytesleft) {
    if (st != NULL && inbuf != NULL && *inbuf != NULL && plain_pair(st))
        return conversion_loop<johab_ucs4be_ops>(st, inbuf, inbytesleft, outbuf, outbytesleft);
    return _generic_iconv(st, inbuf, inbytesleft, outbuf, outbytesleft);
}
