// One half of an encoding's bulk steps (kernels/loops/half_steps.h),
// compiled once per CPU level for every module that uses it: the header
// ICV_HALF_KERNELS_H defines half_kernel() after ICV_HALF_DECODE (1: the
// encoding's characters to UCS-4 units, 0: the other way) and what else
// CMake defines for the encoding; this file makes it the function
// ICV_HALF_SYMBOL, ICV_BULK_LEVEL being the level's number.
//
// As in pair_bulk.cpp, the kernels' headers are read inside a namespace of
// the object's own (its function's name, which holds the level), so that
// the linker cannot take one level's copy of an inline function for
// another's, nor one half's for another's in the same module: the halves'
// kernels have the same names (half_kernel) and read the object's macros.
// Nothing here runs before the level is chosen.

#if !defined(ICV_BULK_LEVEL)
#define ICV_BULK_LEVEL 0
#endif

#include <errno.h>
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

#include "conversion_loop.h"
#include "half_steps.h"
// The encoding's traits and tables, which stay outside: its descriptor,
// its single-character code, its dense indexes.
#if defined(ICV_HALF_TRAITS_H)
#include ICV_HALF_TRAITS_H
#endif
#if __has_include("euckr_index.h")
#include "euckr_index.h"
#endif
#if __has_include("iso2022kr_write_index.h")
#include "iso2022kr_write_index.h"
#endif
#if defined(ICV_FROM_DECODE_BULK_H)
#include ICV_FROM_DECODE_BULK_H // the encoding's own kernels, compiled apart
#endif

#define ICV_HALF_CAT_(a, b) a##b
#define ICV_HALF_CAT(a, b) ICV_HALF_CAT_(a, b)

#define ICV_HALF_NAMESPACE ICV_HALF_CAT(ICV_HALF_SYMBOL, _kernels)

namespace ICV_HALF_NAMESPACE {
#include ICV_HALF_KERNELS_H
} // namespace ICV_HALF_NAMESPACE

ICV_HALF_HIDDEN void ICV_HALF_SYMBOL(generic_state *st, cursor &c) {
    ICV_HALF_NAMESPACE::half_kernel(st, c);
}
