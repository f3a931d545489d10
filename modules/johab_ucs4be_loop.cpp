// The conversion loop specialised for JOHAB -> UCS-4BE: the engine's loop
// template with the bulk step of pairs_ucs4be_bulk.h over JOHAB's dense
// index.  A byte that the reader does not take as a lead has no value in
// the index, so the step stops there and a turn decides.  A handle that
// needs anything of the general machinery takes the engine's loop instead.

#include "johab.h"
#include "johab_index.h"
#include "pairs_ucs4be_bulk.h"
#include "specialised_binding.h"
#include "ucs4be.h"

namespace {

struct johab_ucs4be_ops : generic_ops {
    [[maybe_unused]] static constexpr bool general = false;
    static void bulk(generic_state *st, cursor &c) { pairs_to_ucs4be_bulk<JOHAB_INDEX>(st, c); }
};

} // namespace

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf, size_t *inbytesleft,
                         unsigned char **outbuf, size_t *outbytesleft) {
    return specialised_iconv<johab_desc, ucs4be_desc, johab_ucs4be_ops>(
        st, inbuf, inbytesleft, outbuf, outbytesleft);
}
