#ifndef TOY_H
#define TOY_H

// X-TOY, a single-byte encoding for trying out the registry: ASCII below
// 0x80, the 64 Hangul syllables from U+AC00 at 0x80-0xBF, nothing at
// 0xC0-0xFF.  Its inc is the byte.

#include "generic_iconv.h"

extern "C" ICV_EXPORT const enc_desc toy_desc;

#endif
