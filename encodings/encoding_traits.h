#ifndef ENCODING_TRAITS_H
#define ENCODING_TRAITS_H

// What the generated pairs know of an encoding: each encoding's folder has
// <index>_traits.h (index and family as in registry.tsv) defining the
// struct <index>_traits with
//
//     family   the family of its bulk kernels (kernels/<family>/), or none
//     desc     its descriptor
//
// and, unless ICV_TRAITS_DESCRIPTOR_ONLY is defined (a binding, which needs
// nothing else and so does not build the tables), the dense indexes its
// family's kernels read:
//
//     index            pair: ucs[b0 << 8 | b1], the BMP value of each key
//     reverse_index    pair: lookup(unit), the bytes of each character
//     reverse_flat()   pair: the flat array both reverse indexes are made of

#include "generic_iconv.h"

// none: no bulk kernels; its pairs run the engine's loop.
enum class icv_family { pair, iso2022, utf8, ucs4, utf16, utf32, ascii, none };

#endif
