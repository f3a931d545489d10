#ifndef UTF8_ISO2022KR_INDEX_H
#define UTF8_ISO2022KR_INDEX_H

// ISO-2022-KR's values (iso2022kr_write_index.h) in an index keyed by UTF-8
// bytes, made at compile time, for the bulk step from UTF-8: a header of its
// own, so that every build of the step reads one copy (modules/pair_bulk.cpp).

#include "iso2022kr_write_index.h"
#include "utf8_keyed_index.h"

// Made in utf8_iso2022kr_index.cpp (dense_index.h), which checks the count
// of blocks.
inline constexpr unsigned ISO2022KR_KEYED_BLOCKS = 547;
[[gnu::visibility("hidden")]] extern const utf8_keyed_index<ISO2022KR_KEYED_BLOCKS> UTF8_ISO2022KR_INDEX;

#endif
