#ifndef ICVCONV_PRINTABLE_H
#define ICVCONV_PRINTABLE_H

// A name or other string the user gave, made safe to echo in a message:
// control bytes (C0, DEL, and C1 in its UTF-8 form) become \xHH, so that a
// name cannot move the cursor, retitle the terminal or fake a line.  Other
// bytes stand as they are, so names in the locale's encoding still read.

#include <string>

std::string printable(const std::string &s);

#endif
