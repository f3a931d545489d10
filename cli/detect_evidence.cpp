#include "detect_evidence.h"

#include <string.h>

#include <algorithm>
#include <iterator>

#include "detect_model.h"

namespace {

bool is_hanja(uint32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x3400 && c <= 0x4DBF);
}

int korean_weight(uint32_t c) {
    using namespace korean_model;
    if (c < 0x80)
        return 0;
    if (c - SYLLABLE_FIRST < std::size(SYLLABLES))
        return SYLLABLES[c - SYLLABLE_FIRST];
    if (c - JAMO_FIRST < std::size(JAMO))
        return JAMO[c - JAMO_FIRST];
    if (is_hanja(c))
        return HANJA;
    const other *end = std::end(OTHERS);
    const other *it = std::lower_bound(std::begin(OTHERS), end, c,
                                       [](const other &o, uint32_t code) { return o.code < code; });
    return it != end && it->code == c ? it->weight : UNSEEN;
}

constexpr language_model LANGUAGES[] = {
    {"ko", "Korean", korean_weight},
};

} // namespace

const language_model *find_language(const char *code) {
    for (const language_model &m : LANGUAGES)
        if (strcmp(m.code, code) == 0)
            return &m;
    return nullptr;
}

int structural_weight(uint32_t c) {
    // C1 controls are what a misread single-byte text leaves; they are no
    // evidence either way.
    return c < 0xA0 ? 0 : 16;
}
