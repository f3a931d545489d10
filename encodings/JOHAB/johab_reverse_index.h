#ifndef JOHAB_REVERSE_INDEX_H
#define JOHAB_REVERSE_INDEX_H

// The reverse mapping of JOHAB as a dense index over the BMP, in the form of
// EUC-KR's (euckr_reverse_index.h): what ucs4_to_johab_inc finds for a code,
// as the bytes to write, first byte low; 0 for a code without a JOHAB form
// and for U+0000.  ASCII is itself (0x5C the backslash, the won sign has no
// form); Hangul comes from the bit-field arithmetic, which the search tries
// before the table of symbols and Hanja, so it wins here too.

#include <stdint.h>

#include "bmp_index.h"
#include "johab_hangul.h"
#include "johab_tbl.h"
#include "word_access.h"

constexpr bmp_flat make_johab_reverse_flat() {
    bmp_flat flat{};
    for (uint32_t code = 1; code < 0x80; ++code)
        flat.value[code] = (uint16_t)code;
    for (const auto &pair : uni2johab_tbl)
        flat.value[pair[0]] = inc_bytes_in_order(pair[1]);
    // The arithmetic has a value only for the syllables and the jamo.
    for (uint32_t code = johab_hangul::JAMO_FIRST; code <= johab_hangul::JAMO_LAST; ++code)
        flat.value[code] = inc_bytes_in_order(johab_hangul::from_ucs4(code));
    for (uint32_t code = johab_hangul::SYLLABLE_BASE; code <= johab_hangul::SYLLABLE_LAST; ++code)
        flat.value[code] = inc_bytes_in_order(johab_hangul::from_ucs4(code));
    return flat;
}

// Made in johab_reverse_index.cpp (dense_index.h), which checks the count of blocks.
inline constexpr unsigned JOHAB_REVERSE_BLOCKS = 146;
[[gnu::visibility("hidden")]] extern const bmp_index<JOHAB_REVERSE_BLOCKS> JOHAB_REVERSE_INDEX;

#endif
