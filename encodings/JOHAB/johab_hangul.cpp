// The Hangul half of JOHAB for the descriptor: the arithmetic of
// johab_hangul.h.

#include "johab.h"
#include "johab_hangul.h"

bool johab_is_hangul_trail(unsigned b) { return johab_hangul::is_trail(b); }

uint32_t johab_hangul_to_ucs4(uint32_t inc) { return johab_hangul::to_ucs4(inc); }

uint32_t ucs4_to_johab_hangul(uint32_t code) { return johab_hangul::from_ucs4(code); }
