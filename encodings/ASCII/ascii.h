#ifndef ASCII_H
#define ASCII_H

// ASCII: one byte per character, U+0000-U+007F.  A byte from 0x80 is an
// illegal sequence of its own; a character above U+007F is one ASCII lacks.
// The inc is the byte.

#include "generic_iconv.h"

extern "C" ICV_EXPORT const enc_desc ascii_desc;

#endif
