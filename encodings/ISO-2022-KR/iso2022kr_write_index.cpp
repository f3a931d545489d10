#include "iso2022kr_write_index.h"

namespace {
constexpr bmp_flat FLAT = make_iso2022kr_write_flat();
}
static_assert(bmp_blocks_used(FLAT) == ISO2022KR_WRITE_BLOCKS, "the count of blocks in the header is stale");
constexpr bmp_index<ISO2022KR_WRITE_BLOCKS> ISO2022KR_WRITE_INDEX = fold_bmp<ISO2022KR_WRITE_BLOCKS>(FLAT);
