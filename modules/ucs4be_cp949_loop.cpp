// The conversion loop specialised for UCS-4BE -> CP949: the engine's loop
// template with the bulk step of ucs4be_pairs_bulk.h over the dense reverse
// index of CP949.  A handle that needs anything of the general machinery
// takes the engine's loop instead.

#include "cp949.h"
#include "cp949_reverse_index.h"
#include "specialised_binding.h"
#include "ucs4be.h"
#include "ucs4be_pairs_bulk.h"

namespace {

struct ucs4be_cp949_ops : generic_ops {
    [[maybe_unused]] static constexpr bool general = false;
    static void bulk(generic_state *st, cursor &c) {
        ucs4be_to_pairs_bulk<CP949_REVERSE_INDEX>(st, c);
    }
};

} // namespace

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf, size_t *inbytesleft,
                         unsigned char **outbuf, size_t *outbytesleft) {
    return specialised_iconv<ucs4be_desc, cp949_desc, ucs4be_cp949_ops>(
        st, inbuf, inbytesleft, outbuf, outbytesleft);
}
