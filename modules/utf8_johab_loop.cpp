// The conversion loop specialised for UTF-8 -> JOHAB: the engine's loop
// template with the bulk step of utf8_pairs_bulk.h over JOHAB's reverse
// mapping keyed by UTF-8 bytes, made at compile time from the same flat
// array as its dense reverse index; where the CPU has AVX-512 (VBMI2), the
// kernel of utf8_pairs_avx512.h first, over the flat array itself.  A
// handle that needs anything of the general machinery takes the engine's
// loop instead.

#include "johab.h"
#include "johab_reverse_index.h"
#include "specialised_binding.h"
#include "utf8.h"
#include "utf8_pairs_avx512.h"
#include "utf8_pairs_bulk.h"

namespace {

constexpr unsigned KEYED_BLOCKS = utf8_keyed_blocks(make_johab_reverse_flat());
constexpr utf8_keyed_index<KEYED_BLOCKS> UTF8_JOHAB_INDEX =
    fold_utf8_keyed<KEYED_BLOCKS>(make_johab_reverse_flat());

#if defined(__x86_64__)
constexpr bmp_gather_table JOHAB_GATHER = gather_table_of(make_johab_reverse_flat());
#endif
const int LEVEL = loop_level_chosen();

struct utf8_johab_ops : generic_ops {
    [[maybe_unused]] static constexpr bool general = false;
    static void bulk(generic_state *st, cursor &c) {
#if defined(__x86_64__)
        if (LEVEL >= LOOP_AVX512_VBMI2)
            utf8_to_pairs_avx512<JOHAB_GATHER>(st, c);
#endif
        utf8_to_pairs_bulk<UTF8_JOHAB_INDEX>(st, c);
    }
};

} // namespace

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf, size_t *inbytesleft,
                         unsigned char **outbuf, size_t *outbytesleft) {
    return specialised_iconv<utf8_desc, johab_desc, utf8_johab_ops>(
        st, inbuf, inbytesleft, outbuf, outbytesleft);
}
