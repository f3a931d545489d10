// The Hangul pairs from Unicode: the bit fields of johab_hangul_fields.h
// the other way round.

#include "johab.h"

namespace {

using namespace johab_fields;

// The field value of each index, derived from the index functions.
struct field_values {
    uint8_t initial[INITIALS], medial[MEDIALS], final_[FINALS];
};
constexpr field_values make_field_values() {
    field_values v{};
    for (unsigned field = 0; field < 32; ++field) {
        if (initial_index(field) >= 0)
            v.initial[initial_index(field)] = (uint8_t)field;
        if (medial_index(field) >= 0)
            v.medial[medial_index(field)] = (uint8_t)field;
        if (final_index(field) >= 0)
            v.final_[final_index(field)] = (uint8_t)field;
    }
    v.final_[0] = NO_FINAL;
    return v;
}
constexpr field_values FIELD_VALUES = make_field_values();

constexpr uint32_t pack(unsigned initial, unsigned medial, unsigned final_) {
    return 0x8000 | initial << 10 | medial << 5 | final_;
}

} // namespace

// A consonant that can begin a syllable is written as an initial, one that
// cannot (the clusters) as a final.  The ideographic space has its own
// position among the symbols and is not written as the pair of fills.
uint32_t ucs4_to_johab_hangul(uint32_t code) {
    const field_values &v = FIELD_VALUES;
    if (code >= SYLLABLE_BASE && code <= SYLLABLE_LAST) {
        uint32_t s = code - SYLLABLE_BASE;
        return pack(v.initial[s / (MEDIALS * FINALS)], v.medial[s / FINALS % MEDIALS],
                    v.final_[s % FINALS]);
    }
    if (code < JAMO_FIRST || code > JAMO_LAST)
        return 0;
    if (code >= MEDIAL_JAMO_BASE)
        return pack(INITIAL_FILL, v.medial[code - MEDIAL_JAMO_BASE], NO_FINAL);
    for (unsigned i = 0; i < INITIALS; ++i)
        if (INITIAL_JAMO[i] == code)
            return pack(v.initial[i], MEDIAL_FILL, NO_FINAL);
    for (unsigned f = 1; f < FINALS; ++f)
        if (FINAL_JAMO[f] == code)
            return pack(INITIAL_FILL, MEDIAL_FILL, v.final_[f]);
    return 0;
}
