// The conversion loop specialised for CP949 -> UCS-4BE: the engine's loop
// template with the bulk step of pairs_ucs4be_bulk.h over CP949's dense
// index.  A handle that needs anything of the general machinery takes the
// engine's loop instead.

#include "cp949.h"
#include "cp949_index.h"
#include "pairs_ucs4be_bulk.h"
#include "specialised_binding.h"
#include "ucs4be.h"

namespace {

struct cp949_ucs4be_ops : generic_ops {
    [[maybe_unused]] static constexpr bool general = false;
    static void bulk(generic_state *st, cursor &c) { pairs_to_ucs4be_bulk<CP949_INDEX>(st, c); }
};

} // namespace

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf, size_t *inbytesleft,
                         unsigned char **outbuf, size_t *outbytesleft) {
    return specialised_iconv<cp949_desc, ucs4be_desc, cp949_ucs4be_ops>(
        st, inbuf, inbytesleft, outbuf, outbytesleft);
}
