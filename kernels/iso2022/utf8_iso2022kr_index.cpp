#include "utf8_iso2022kr_index.h"

namespace {
constexpr bmp_flat FLAT = make_iso2022kr_write_flat();
}
static_assert(utf8_keyed_blocks(FLAT) == ISO2022KR_KEYED_BLOCKS,
              "the count of blocks in the header is stale");
constexpr utf8_keyed_index<ISO2022KR_KEYED_BLOCKS> UTF8_ISO2022KR_INDEX =
    fold_utf8_keyed<ISO2022KR_KEYED_BLOCKS>(FLAT);
