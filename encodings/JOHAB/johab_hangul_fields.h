#ifndef JOHAB_HANGUL_FIELDS_H
#define JOHAB_HANGUL_FIELDS_H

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
// constexpr, so that a dense index of the pairs can be built from this
// arithmetic at compile time.

#include <stdint.h>

namespace johab_fields {

inline constexpr unsigned INITIAL_FILL = 1, MEDIAL_FILL = 2, NO_FINAL = 1; // field values

inline constexpr int FILL = -1; // index of a fill, or of no final
inline constexpr int UNUSED = -2;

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

inline constexpr unsigned INITIALS = 19, MEDIALS = 21, FINALS = 28; // finals with "none"

inline constexpr uint32_t SYLLABLE_BASE = 0xAC00;
inline constexpr uint32_t SYLLABLE_LAST = SYLLABLE_BASE + INITIALS * MEDIALS * FINALS - 1;
inline constexpr uint32_t IDEOGRAPHIC_SPACE = 0x3000;

// The compatibility jamo of each initial and final; the medials are
// U+314F onwards in order.
inline constexpr uint16_t INITIAL_JAMO[INITIALS] = {
    0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141, 0x3142, 0x3143, 0x3145,
    0x3146, 0x3147, 0x3148, 0x3149, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E};
inline constexpr uint16_t FINAL_JAMO[FINALS] = {
    0, // none
    0x3131, 0x3132, 0x3133, 0x3134, 0x3135, 0x3136, 0x3137, 0x3139, 0x313A,
    0x313B, 0x313C, 0x313D, 0x313E, 0x313F, 0x3140, 0x3141, 0x3142, 0x3144,
    0x3145, 0x3146, 0x3147, 0x3148, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E};
inline constexpr uint32_t MEDIAL_JAMO_BASE = 0x314F;
inline constexpr uint32_t JAMO_FIRST = 0x3131, JAMO_LAST = MEDIAL_JAMO_BASE + MEDIALS - 1;

} // namespace johab_fields

// The trail bytes that end some Hangul pair: the low three bits of a
// medial field that some lead byte completes, and a final field in use.
constexpr bool johab_is_hangul_trail(unsigned b) {
    return b >= 0x40 && b <= 0xFF && johab_fields::final_index(b & 0x1F) != johab_fields::UNUSED;
}

// A Hangul pair from its bit fields: a syllable, or a jamo standing alone.
// 0 when there is no counterpart.
constexpr uint32_t johab_hangul_to_ucs4(uint32_t inc) {
    using namespace johab_fields;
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

#endif
