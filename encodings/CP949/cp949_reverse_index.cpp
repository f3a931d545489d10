#include "cp949_reverse_index.h"

namespace {
constexpr bmp_flat FLAT = make_cp949_reverse_flat();
}
static_assert(bmp_blocks_used(FLAT) == CP949_REVERSE_BLOCKS, "the count of blocks in the header is stale");
constexpr bmp_index<CP949_REVERSE_BLOCKS> CP949_REVERSE_INDEX = fold_bmp<CP949_REVERSE_BLOCKS>(FLAT);
