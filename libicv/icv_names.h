#ifndef ICV_NAMES_H
#define ICV_NAMES_H

// Encoding names as users type them and as the module folder holds them.

#include <stddef.h>

// Longest encoding name, without suffixes.
constexpr size_t ICV_NAME_MAX = 64;

// Letters, digits, '-', '_', '.', ':' and '+', 1 to ICV_NAME_MAX of them,
// not starting with '.': such a name cannot reach outside the module folder
// nor hide there.
bool icv_valid_name(const char *s, size_t len);

// The two names are equal but for the case of ASCII letters.
bool icv_same_name(const char *a, const char *b);

// Splits a code as icv_open takes it, "NAME" or "NAME//SUFFIX...", into the
// name (NUL-terminated, ICV_NAME_MAX + 1 bytes) and the flags its suffixes
// select.  Suffixes are separated by "//" or ",", compared without regard to
// case, and may be empty.  //COMPOSE, which asks for the source to be read
// with its composition table, sets *compose; with a null compose (a target
// name) it is refused.  Returns false, saying why, for an invalid name or an
// unknown suffix.
bool icv_parse_code(const char *code, char *name, unsigned *flags, bool *compose,
                    const char **why);

#endif
