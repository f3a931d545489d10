#ifndef UTF16BE_H
#define UTF16BE_H

// UTF-16BE: 16-bit units, most significant byte first; U+FEFF is a
// character like any other (unicode_forms.h).

#include "generic_iconv.h"

extern "C" ICV_EXPORT const enc_desc utf16be_desc;

#endif
