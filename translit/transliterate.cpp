// The transliteration library the engine loads: one character in, a
// substitute of at most TRANSLIT_MAX_CODES codes out, from the table made by
// gen_translit.py.  It allocates nothing, throws nothing and needs nothing
// but its own constants.

#include <stddef.h>
#include <stdint.h>

#include "translit_table.h"

namespace {

const translit_entry *find(uint32_t code) {
    size_t lo = 0, hi = sizeof TRANSLIT_ENTRIES / sizeof TRANSLIT_ENTRIES[0];
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (TRANSLIT_ENTRIES[mid].code < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    size_t n = sizeof TRANSLIT_ENTRIES / sizeof TRANSLIT_ENTRIES[0];
    return lo < n && TRANSLIT_ENTRIES[lo].code == code ? &TRANSLIT_ENTRIES[lo] : nullptr;
}

// The filler, then the syllable's initial, medial and final jamo, the
// filler again for a syllable without a final: every part of it lies in
// KS X 1001, so targets without the syllable still show it whole.
size_t hangul(uint32_t *buf, uint32_t code) {
    uint32_t index = code - HANGUL_FIRST;
    buf[0] = HANGUL_FILLER;
    buf[1] = HANGUL_INITIAL_JAMO[index / (21 * 28)];
    buf[2] = HANGUL_MEDIAL_JAMO[index / 28 % 21];
    buf[3] = HANGUL_FINAL_JAMO[index % 28];
    return 4;
}

} // namespace

// buf: room for TRANSLIT_MAX_CODES codes; lengths in bytes, four per code.
// Only a character of one code is transliterated.
extern "C" __attribute__((visibility("default"))) int
transliterate(uint32_t *buf, size_t *buf_len, const uint32_t *ucs4, size_t ucs4_len) {
    if (buf == nullptr || buf_len == nullptr || ucs4 == nullptr || ucs4_len != 4)
        return 0;
    uint32_t code = ucs4[0];
    size_t codes;
    if (code >= HANGUL_FIRST && code <= HANGUL_LAST) {
        codes = hangul(buf, code);
    } else {
        const translit_entry *e = find(code);
        if (e == nullptr)
            return 0;
        codes = e->len;
        for (size_t i = 0; i < codes; ++i)
            buf[i] = TRANSLIT_TEXT[e->start + i];
    }
    *buf_len = codes * 4;
    return 1;
}
