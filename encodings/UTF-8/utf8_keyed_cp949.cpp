#include "cp949_traits.h"
#include "dense_table_homes.h"

static_assert(utf8_keyed_blocks(cp949_traits::reverse_flat()) == cp949_traits::utf8_keyed_blocks,
              "the count of blocks in the traits is stale");
template struct utf8_keyed_home<cp949_traits>;
