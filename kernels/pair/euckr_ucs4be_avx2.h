#ifndef EUCKR_UCS4BE_AVX2_H
#define EUCKR_UCS4BE_AVX2_H

// EUC-KR's AVX2 bulk step: the spans of pairs_ucs4be_avx2.h, with the
// 32-byte blocks of euckr_ucs4be_blocks.h for the blocks they leave (a NUL
// in a one-shot conversion, a pair without a value, the tail), which stop
// exactly in front of the character that needs a turn.

#include "euckr_ucs4be_blocks.h"
#include "pairs_ucs4be_avx2.h"

namespace {

namespace euckr_avx2 {

struct traits {
    static constexpr const uint16_t *index = EUCKR_INDEX.ucs;
    // An ASCII byte after a lead begins a character: that pair is illegal,
    // and its lead's slot finds no value.
    static uint32_t starts(uint32_t high, uint64_t *leads) {
        return (uint32_t)character_starts(high, 0xFFFFFFFFu, leads);
    }
    static bool exact(bulk_span &s) { return convert_blocks(s, s.in + 1); }
    static void finish(bulk_span &s) { convert_blocks(s, s.end); }
};

inline bool convert_pair_run(bulk_span &s) { return pairs_avx2::convert_pair_run<traits>(s); }

} // namespace euckr_avx2

inline void convert_blocks_avx2(bulk_span &s) {
    if (s.stop_at_nul)
        pairs_avx2::convert_spans<euckr_avx2::traits, true>(s);
    else
        pairs_avx2::convert_spans<euckr_avx2::traits, false>(s);
}

} // namespace

#endif
