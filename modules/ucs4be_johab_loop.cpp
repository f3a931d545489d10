// The conversion loop specialised for UCS-4BE -> JOHAB: the engine's loop
// template with the bulk step of ucs4be_pairs_bulk.h over the dense reverse
// index of JOHAB.  A handle that needs anything of the general machinery
// takes the engine's loop instead.

#include "binding.h"
#include "johab.h"
#include "johab_reverse_index.h"
#include "ucs4be.h"
#include "ucs4be_pairs_bulk.h"

namespace {

struct ucs4be_johab_ops : generic_ops {
    [[maybe_unused]] static constexpr bool general = false;
    static void bulk(generic_state *st, cursor &c) {
        ucs4be_to_pairs_bulk<JOHAB_REVERSE_INDEX>(st, c);
    }
};

// Whether a conversion call on this state can take the specialised loop.
bool plain_pair(const generic_state *st) {
    return st->from_enc == &ucs4be_desc && st->to_enc == &johab_desc && !st->from_wchar &&
           !st->to_wchar && st->direct_fn == NULL && st->compose_tbl == NULL &&
           (st->flags & (ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID)) == 0;
}

} // namespace

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf, size_t *inbytesleft,
                         unsigned char **outbuf, size_t *outbytesleft) {
    if (st != NULL && inbuf != NULL && *inbuf != NULL && plain_pair(st))
        return conversion_loop<ucs4be_johab_ops>(st, inbuf, inbytesleft, outbuf, outbytesleft);
    return _generic_iconv(st, inbuf, inbytesleft, outbuf, outbytesleft);
}
