#ifndef UTF32LE_H
#define UTF32LE_H

// UTF-32LE: 32-bit units, least significant byte first; U+FEFF is a
// character like any other (unicode_forms.h).

#include "generic_iconv.h"

extern "C" ICV_EXPORT const enc_desc utf32le_desc;

#endif
