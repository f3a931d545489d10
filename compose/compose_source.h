#ifndef COMPOSE_SOURCE_H
#define COMPOSE_SOURCE_H

// Reading a source with a composition table (the engine's matching on
// input): what the composed codes are, and the source descriptor that maps
// them.
//
// A composed code enters the conversion turn as a source inc, so the
// source's inc_to_ucs4 must map it, also for a character the source itself
// lacks (a syllable outside KS X 1001).  The composing source is therefore
// a copy of the source's descriptor whose inc_to_ucs4 maps the composed
// incs first: such an inc is the character's code point with the top bit
// set, above every inc a reader produces.  Being another descriptor, it
// also differs from the target's in a pair of one encoding with itself, as
// pending composition codes require.

#include <stddef.h>
#include <stdint.h>

#include "binding.h"

inline constexpr uint32_t ICV_COMPOSED_INC = 0x80000000u;

// The tables of compose/, one object each; the registry's column "compose"
// names the one a source reads with (icv_composition_<name>).
extern const icv_composition icv_composition_hangul8;

template <const enc_desc &Source>
int composed_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc) {
    uint32_t code = inc & ~ICV_COMPOSED_INC;
    if ((inc & ICV_COMPOSED_INC) != 0 && inc != GENERIC_NO_CHAR && code <= 0x10FFFF) {
        *ucs4 = code;
        *ucs4_len = 4;
        return 4;
    }
    return Source.inc_to_ucs4(ucs4, ucs4_len, inc);
}

template <const enc_desc &Source>
enc_desc composing_source() {
    enc_desc d = Source;
    d.inc_to_ucs4 = composed_inc_to_ucs4<Source>;
    return d;
}

#endif
