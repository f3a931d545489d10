#ifndef UTF16LE_H
#define UTF16LE_H

// UTF-16LE: 16-bit units, least significant byte first; U+FEFF is a
// character like any other (unicode_forms.h).

#include "generic_iconv.h"

extern "C" ICV_EXPORT const enc_desc utf16le_desc;

#endif
