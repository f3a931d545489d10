#ifndef EUCKR_UCS4BE_KERNEL_H
#define EUCKR_UCS4BE_KERNEL_H

// The kernel of EUC-KR's characters to UCS-4BE for this machine's CPU level
// (euckr_ucs4be_bulk.h), chosen once, when the module is loaded: in the
// loop of EUC-KR -> UCS-4BE, and as the decoding half of the loops composed
// from EUC-KR (euckr_decode_kernel below).  A module that includes this
// links the kernels (modules/CMakeLists.txt).

#include "conversion_loop.h"
#include "euckr_index.h"
#include "euckr_ucs4be_bulk.h"
#include "loop_cpu_level.h"
#include "pairs_ucs4be_bulk.h"

namespace {

using bulk_kernel = void (*)(bulk_span &);

#if defined(ICV_BULK_LEVEL)
// In a loop's bulk step built for one CPU level (modules/pair_bulk.cpp),
// whose object may run nothing before the level is chosen: that level's
// kernel.  At SSE2 the step of every two-byte encoding decodes a block on
// the stack faster than EUC-KR's own baseline kernel (425 against 411 MiB/s,
// EUC-KR -> CP949 on mixed prose; 462 and 426 the other way at x86-64-v3).
#if ICV_BULK_LEVEL == 2
constexpr bulk_kernel EUCKR_UCS4BE_KERNEL = euckr_ucs4be_bulk_avx512;
#elif ICV_BULK_LEVEL == 1
constexpr bulk_kernel EUCKR_UCS4BE_KERNEL = euckr_ucs4be_bulk_v3;
#else
constexpr bulk_kernel EUCKR_UCS4BE_KERNEL = euckr_ucs4be_bulk_baseline;
#endif
constexpr bool EUCKR_DECODE_OWN_KERNEL = ICV_BULK_LEVEL >= LOOP_X86_64_V3;
#else
bulk_kernel choose_euckr_ucs4be_kernel() {
#if defined(__x86_64__)
    switch (loop_level_chosen()) {
    case LOOP_AVX512_VBMI2:
        return euckr_ucs4be_bulk_avx512;
    case LOOP_X86_64_V3:
        return euckr_ucs4be_bulk_v3;
    default:
        break;
    }
#endif
    return euckr_ucs4be_bulk_baseline;
}

const bulk_kernel EUCKR_UCS4BE_KERNEL = choose_euckr_ucs4be_kernel();

// At SSE2 the step of every two-byte encoding decodes a block on the stack
// faster than EUC-KR's own baseline kernel (see above).
const bool EUCKR_DECODE_OWN_KERNEL = loop_level_chosen() >= LOOP_X86_64_V3;
#endif

// As a decoding half's step: characters into UCS-4 units, nothing else.
inline void euckr_decode_kernel(generic_state *st, cursor &c) {
    if (!EUCKR_DECODE_OWN_KERNEL) {
        pairs_to_ucs4be_span<EUCKR_INDEX>(c, st->via_iconvstr != 0);
        return;
    }
    bulk_span s{c.in, c.in + c.in_left, c.out, c.out_left, st->via_iconvstr != 0};
    EUCKR_UCS4BE_KERNEL(s);
    c.in_left -= (size_t)(s.in - c.in);
    c.in = s.in;
    c.out = s.out;
    c.out_left = s.room;
}

} // namespace

#define ICV_FROM_DECODE_KERNEL euckr_decode_kernel

#endif
