#include "euckr_traits.h"
#include "dense_table_homes.h"

static_assert(utf8_keyed_blocks(euckr_traits::reverse_flat()) == euckr_traits::utf8_keyed_blocks,
              "the count of blocks in the traits is stale");
template struct utf8_keyed_home<euckr_traits>;
