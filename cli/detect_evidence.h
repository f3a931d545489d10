#ifndef ICVCONV_DETECT_EVIDENCE_H
#define ICVCONV_DETECT_EVIDENCE_H

// The weight of one decoded character as evidence that a candidate reads
// its file right, in half bits.  A candidate for text of a language (the
// registry's column "language") is weighed by that language's model: how
// common the character is there against text of another encoding misread.
// One for any text is weighed by its structure alone: each character
// beyond ASCII that it reads is a sequence that bytes of another encoding
// seldom form.

#include <stdint.h>

// A language's model, null where there is none (such candidates are
// weighed by their structure).
struct language_model {
    const char *code; // as the registry spells it
    const char *name; // for messages: "the text is not Korean"
    int (*weight)(uint32_t code);
};
const language_model *find_language(const char *code);

// The structural weight of a character read by a candidate for any text.
int structural_weight(uint32_t code);

#endif
