#include "johab_reverse_index.h"

namespace {
constexpr bmp_flat FLAT = make_johab_reverse_flat();
}
static_assert(bmp_blocks_used(FLAT) == JOHAB_REVERSE_BLOCKS, "the count of blocks in the header is stale");
constexpr bmp_index<JOHAB_REVERSE_BLOCKS> JOHAB_REVERSE_INDEX = fold_bmp<JOHAB_REVERSE_BLOCKS>(FLAT);
