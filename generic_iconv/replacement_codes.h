#ifndef REPLACEMENT_CODES_H
#define REPLACEMENT_CODES_H

// The text the engine writes in place of bad characters, and the prefixes of
// its hex escapes: UCS-4 codes, all ASCII, so each is at the same time the
// inc of the same character in every encoding of the family.  The engine
// writes its escapes with these; the descriptors carry them as their
// replacement characters and as the prefixes they recognise in input.

#include <stdint.h>

inline constexpr uint32_t GENERIC_UCS4_NON_ID_CHARS[1] = {'?'};
inline constexpr uint32_t GENERIC_NON_ID_UCS4_REPLACE_PREFIX[4] = {'N', 'I', '-', '-'};
inline constexpr uint32_t GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX[4] = {'I', 'L', '-', '-'};

// The digits of a hex escape, upper case.
inline constexpr char GENERIC_HEX_DIGITS[] = "0123456789ABCDEF";

#endif
