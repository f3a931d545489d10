#include "euckr_reverse_index.h"

namespace {
constexpr bmp_flat FLAT = make_euckr_reverse_flat();
}
static_assert(bmp_blocks_used(FLAT) == EUCKR_REVERSE_BLOCKS, "the count of blocks in the header is stale");
constexpr bmp_index<EUCKR_REVERSE_BLOCKS> EUCKR_REVERSE_INDEX = fold_bmp<EUCKR_REVERSE_BLOCKS>(FLAT);
