#include "johab_traits.h"
#include "dense_table_homes.h"

static_assert(utf8_keyed_blocks(johab_traits::reverse_flat()) == johab_traits::utf8_keyed_blocks,
              "the count of blocks in the traits is stale");
template struct utf8_keyed_home<johab_traits>;
