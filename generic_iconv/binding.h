#ifndef BINDING_H
#define BINDING_H

// What a module adds to the engine: its binding, modules/<FROM>%<TO>.cpp,
// names the module's pair of descriptors,
//
//     const icv_pair icv_module_pair = icv_pair_of<euckr_desc, ucs4be_desc>;
//
// and the module entry points (iconv_common_impl.cpp) bind that pair into
// every handle: the state _icv_open allocates, and the private handle of a
// one-shot conversion.  The conversion call, icv_binding_iconv behind
// _icv_iconv, is the engine's default (default_binding.cpp) unless the
// module names a specialised loop.

#include "generic_iconv.h"
#include "private_data.h"

// A composition table and its length in entries.
struct icv_composition {
    const compose_entry *tbl;
    uint32_t len;
};

struct icv_pair {
    const enc_desc *from;
    const enc_desc *to;
    // The encoding's private data can live in a one-shot handle's room.
    bool from_fits_room;
    bool to_fits_room;
    // The table the source is read with (compositions matched on input),
    // or null: bound into every handle with compose_mode 0.
    const icv_composition *compose;
    // A U+FEFF first in the source's stream is a signature, dropped.
    bool drop_signature;
};

template <const enc_desc &From, const enc_desc &To>
inline constexpr icv_pair icv_pair_of = {&From, &To, icv_private_data_fits_room<From>(),
                                         icv_private_data_fits_room<To>(), nullptr, false};

// What a U+FEFF first in an encoding's stream is (the column "bom" of
// encodings/registry.tsv): keep, a character into the encodings that keep
// or drop it; drop, a signature, dropped into any other; none, a signature
// is dropped into this encoding, and it reads none.
enum icv_bom_rule { ICV_BOM_NONE, ICV_BOM_KEEP, ICV_BOM_DROP };

// Whether a pair drops a signature (docs/byte-order-marks.md): from a
// source whose rule drops it, or from one that keeps it into a target of
// none.  An encoding into itself writes what it reads.
constexpr bool icv_drops_signature(icv_bom_rule from, icv_bom_rule to, bool identity) {
    return !identity && from != ICV_BOM_NONE && (from == ICV_BOM_DROP || to == ICV_BOM_NONE);
}

// Defined by the module's binding.
extern const icv_pair icv_module_pair;

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf,
                         size_t *inbytesleft, unsigned char **outbuf,
                         size_t *outbytesleft);

#endif
