// The Hangul half of JOHAB, computed from the bit fields of the pair:
//   1 iiiii mmmmm fffff
// i: initial consonant, 1 fill, 2-20 the 19 initials;
// m: medial vowel, 2 fill, 3-7, 10-15, 18-23, 26-29 the 21 medials;
// f: final consonant, 1 none, 2-17 and 19-29 the 27 finals.
// A pair with all three fields in use is a syllable.  A pair with exactly
// one field in use and the others fill (or none) is that jamo standing
// alone, as the compatibility jamo; the pair of fills alone is the
// ideographic space.
//
// Constant expressions, so that the loops' dense indexes are made from the
// same arithmetic as the descriptor's mapping (johab_hangul.cpp).

#ifndef JOHAB_HANGUL_H
#define JOHAB_HANGUL_H

#include <stdint.h>

namespace johab_hangul {

constexpr unsigned INITIAL_FILL = 1, MEDIAL_FILL = 2, NO_FINAL = 1; // field values

constexpr int FILL = -1; // index of a fill, or of no final
constexpr int UNUSED = -2;

// Index of the initial (0-18), medial (0-20) or final (1-27) in Unicode's
// order of the conjoining jamo, or FILL / UNUSED.
constexpr int initial_index(unsigned field) {
    if (field == INITIAL_FILL)
        return FILL;
    return field >= 2 && field <= 20 ? (int)field - 2 : UNUSED;
}

// The medials come in four groups of eight values, of which the first two
// of each group are unused, the fill takes the third of the first group,
// and the last group ends two values early.
constexpr int medial_index(unsigned field) {
    if (field == MEDIAL_FILL)
        return FILL;
    unsigned group = field >> 3, low = field & 7;
    if (low < 2 || (group == 0 && low < 3) || (group == 3 && low > 5))
        return UNUSED;
    return (int)(field - 3 - 2 * group);
}

constexpr int final_index(unsigned field) {
    if (field == NO_FINAL)
        return FILL;
    if (field >= 2 && field <= 17)
        return (int)field - 1;
    return field >= 19 && field <= 29 ? (int)field - 2 : UNUSED;
}

constexpr unsigned INITIALS = 19, MEDIALS = 21, FINALS = 28; // finals with "none"

// The field value of each index, derived from the functions above.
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

constexpr uint32_t SYLLABLE_BASE = 0xAC00;
constexpr uint32_t SYLLABLE_LAST = SYLLABLE_BASE + INITIALS * MEDIALS * FINALS - 1;
constexpr uint32_t IDEOGRAPHIC_SPACE = 0x3000;

// The compatibility jamo of each initial and final; the medials are
// U+314F onwards in order.
constexpr uint16_t INITIAL_JAMO[INITIALS] = {
    0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141, 0x3142, 0x3143, 0x3145,
    0x3146, 0x3147, 0x3148, 0x3149, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E};
constexpr uint16_t FINAL_JAMO[FINALS] = {
    0, // none
    0x3131, 0x3132, 0x3133, 0x3134, 0x3135, 0x3136, 0x3137, 0x3139, 0x313A,
    0x313B, 0x313C, 0x313D, 0x313E, 0x313F, 0x3140, 0x3141, 0x3142, 0x3144,
    0x3145, 0x3146, 0x3147, 0x3148, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E};
constexpr uint32_t MEDIAL_JAMO_BASE = 0x314F;
constexpr uint32_t JAMO_FIRST = 0x3131, JAMO_LAST = MEDIAL_JAMO_BASE + MEDIALS - 1;

constexpr uint32_t pack(unsigned initial, unsigned medial, unsigned final_) {
    return 0x8000 | initial << 10 | medial << 5 | final_;
}

// The trail bytes that end some Hangul pair.
constexpr bool is_trail(unsigned b) {
    return b >= 0x40 && b <= 0xFF && final_index(b & 0x1F) != UNUSED;
}

// A syllable or jamo standing alone; 0 when the pair is none.
constexpr uint32_t to_ucs4(uint32_t inc) {
    int i = initial_index(inc >> 10 & 0x1F), m = medial_index(inc >> 5 & 0x1F),
        f = final_index(inc & 0x1F);
    if ((inc & 0x8000) == 0 || i == UNUSED || m == UNUSED || f == UNUSED)
        return 0;
    if (i >= 0 && m >= 0)
        return SYLLABLE_BASE + ((uint32_t)i * MEDIALS + (uint32_t)m) * FINALS +
               (f == FILL ? 0 : (uint32_t)f);
    if (i >= 0)
        return f == FILL ? INITIAL_JAMO[i] : 0;
    if (m >= 0)
        return f == FILL ? MEDIAL_JAMO_BASE + (uint32_t)m : 0;
    return f == FILL ? IDEOGRAPHIC_SPACE : FINAL_JAMO[f];
}

// A consonant that can begin a syllable is written as an initial, one that
// cannot (the clusters) as a final.  The ideographic space has its own
// position among the symbols and is not written as the pair of fills.
constexpr uint32_t from_ucs4(uint32_t code) {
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

} // namespace johab_hangul

#endif
