// The bulk step of a generated loop (the family loop or the composed loop
// pair_loop.cpp names), compiled once per CPU level from this one source,
// with that level's compiler options and ICV_BULK_LEVEL its number.
//
// The kernels are templates and inline functions of headers that every
// level's object compiles anew: the linker would keep one copy of each for
// the whole module, which might be another level's.  So the kernels'
// headers are read inside a namespace of the level's own; what stays
// outside is the engine and the encodings the pair's traits name (their
// tables, their single-character code), which the level objects share.
// Nothing here may run before the level is chosen: no object of this file
// has a dynamic initialiser.

// The baseline where the build has no levels (ICV_CPU_LEVELS is empty).
#if !defined(ICV_BULK_LEVEL)
#define ICV_BULK_LEVEL 0
#endif

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "pair_bulk.h"
#include "pair_descs.h"
// The encodings' tables the kernels read, those made from them at compile
// time among them, where the pair's include path has them.
#if __has_include("euckr_index.h")
#include "euckr_index.h"
#endif
#if __has_include("utf8_forms.h")
#include "utf8_forms.h"
#endif
#if __has_include("utf8_keyed_index.h")
#include "utf8_keyed_index.h"
#endif
#if __has_include("iso2022kr_write_index.h")
#include "iso2022kr_write_index.h"
#endif
#if __has_include("utf8_keyed_index.h") && __has_include("iso2022kr_write_index.h")
#include "utf8_iso2022kr_index.h"
#endif
#if defined(ICV_FROM_DECODE_BULK_H)
#include ICV_FROM_DECODE_BULK_H // the source's own kernels, compiled apart
#endif

#define ICV_BULK_CAT_(a, b) a##b
#define ICV_BULK_CAT(a, b) ICV_BULK_CAT_(a, b)
#define ICV_BULK_NAMESPACE ICV_BULK_CAT(icv_bulk_level_, ICV_BULK_LEVEL)

namespace ICV_BULK_NAMESPACE {
#include ICV_FAMILY_LOOP
} // namespace ICV_BULK_NAMESPACE

void ICV_BULK_CAT(icv_pair_bulk_, ICV_BULK_LEVEL)(generic_state *st, cursor &c) {
    ICV_BULK_NAMESPACE::family_ops<ICV_FROM, ICV_TO>::bulk(st, c);
}
