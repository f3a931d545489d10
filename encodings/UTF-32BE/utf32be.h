#ifndef UTF32BE_H
#define UTF32BE_H

// UTF-32BE: 32-bit units, most significant byte first; U+FEFF is a
// character like any other (unicode_forms.h).

#include "generic_iconv.h"

extern "C" ICV_EXPORT const enc_desc utf32be_desc;

#endif
