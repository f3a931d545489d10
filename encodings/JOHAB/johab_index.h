#ifndef JOHAB_INDEX_H
#define JOHAB_INDEX_H

// JOHAB's counterpart of euckr_index.h: from any two bytes b0 b1 to the
// Unicode value of the character that begins there, b0 itself when it is
// ASCII (whatever b1 is), the pair's value when the reader takes b0 b1 as a
// pair and the mapping has a value for it, 0 otherwise.  Built at compile
// time from the reader's byte classes, the Hangul bit-field arithmetic and
// johab2uni_tbl, so each keeps one source; a test checks the index against
// CPython's codec and against the reader and mapping for all 65,536 values.

#include <stdint.h>

#include "dense_index.h"
#include "johab.h"
#include "johab_hangul.h"
#include "johab_tbl.h"

struct johab_index_t {
    uint16_t ucs[256 * 256];
};

constexpr johab_index_t make_johab_index() {
    johab_index_t index{};
    for (unsigned b0 = 0; b0 < 0x80; ++b0)
        for (unsigned b1 = 0; b1 < 256; ++b1)
            index.ucs[b0 << 8 | b1] = (uint16_t)b0;
    for (unsigned b0 = 0x80; b0 < 256; ++b0) {
        if (!johab_is_hangul_lead(b0))
            continue;
        for (unsigned b1 = 0; b1 < 256; ++b1)
            if (johab_hangul::is_trail(b1))
                index.ucs[b0 << 8 | b1] = (uint16_t)johab_hangul::to_ucs4(b0 << 8 | b1);
    }
    for (const auto &pair : johab2uni_tbl)
        if (johab_is_symbol_lead(pair[0] >> 8) && johab_is_symbol_trail(pair[0] & 0xFF))
            index.ucs[pair[0]] = (uint16_t)pair[1];
    return index;
}

// Made in johab_index.cpp (dense_index.h).
[[gnu::visibility("hidden")]] extern const johab_index_t JOHAB_INDEX;
template <> struct dense_index_maker<JOHAB_INDEX> {
    static constexpr johab_index_t make() { return make_johab_index(); }
};

// The value of the character beginning with b0 b1 (see above).
inline uint32_t johab_index_lookup(unsigned b0, unsigned b1) {
    return JOHAB_INDEX.ucs[(b0 & 0xFF) << 8 | (b1 & 0xFF)];
}

#endif
