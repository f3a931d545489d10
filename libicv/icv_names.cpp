#include "icv_names.h"

#include <string.h>

#include "icv_flags.h"

namespace {

// Longest code accepted, suffixes included.
constexpr size_t CODE_MAX = 256;

struct suffix {
    const char *word;
    unsigned flags;
};

// //IGNORE drops what cannot be converted, both kinds, as the C library's
// iconv does; the module then converts to the end instead of failing.
constexpr suffix SUFFIXES[] = {
    {"IGNORE", ICVF_DROP_ILLEGAL | ICVF_DROP_NONID},
    {"TRANSLIT", ICVF_TRANSLIT},
};

char upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

bool name_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_' || c == '.' || c == ':' || c == '+';
}

// Only s is folded, so word must be in upper case. s need not end at len, which is why the lengths
// are compared first.
bool same_word(const char *word, const char *s, size_t len) {
    if (strlen(word) != len)
        return false;
    for (size_t i = 0; i < len; ++i)
        if (upper(s[i]) != word[i])
            return false;
    return true;
}

} // namespace

bool icv_valid_name(const char *s, size_t len) {
    if (len == 0 || len > ICV_NAME_MAX || s[0] == '.')
        return false;
    for (size_t i = 0; i < len; ++i)
        if (!name_char((unsigned char)s[i]))
            return false;
    return true;
}

bool icv_same_name(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (upper(*a) != upper(*b))
            return false;
    // Equal only if both strings ended together: "UTF-8" against "UTF-80" stops at the terminator
    // and '0', and fails.
    return *a == *b;
}

bool icv_parse_code(const char *code, char *name, unsigned *flags, bool *compose,
                    const char **why) {
    size_t total = strnlen(code, CODE_MAX + 1);
    const char *slash = (const char *)memchr(code, '/', total);
    size_t len = slash ? (size_t)(slash - code) : total;
    if (total > CODE_MAX || !icv_valid_name(code, len)) {
        *why = "is not a valid encoding name";
        return false;
    }
    memcpy(name, code, len);
    name[len] = '\0';
    *flags = 0;
    if (compose)
        *compose = false;
    if (!slash)
        return true;
    const char *p = slash;
    const char *end = code + total;
    while (p < end) {
        // p is at a separator: "//" or ","
        if (*p == ',') {
            ++p;
        } else if (p + 1 < end && p[1] == '/') {
            p += 2;
        } else {
            *why = "has a single '/' where suffixes need \"//\"";
            return false;
        }
        size_t w = strcspn(p, "/,");
        if (w > 0 && same_word("COMPOSE", p, w)) {
            if (!compose) {
                *why = "has //COMPOSE, which only the source name takes";
                return false;
            }
            *compose = true;
        } else if (w > 0) {
            const suffix *found = nullptr;
            for (const suffix &s : SUFFIXES)
                if (same_word(s.word, p, w))
                    found = &s;
            if (!found) {
                *why = compose ? "has an unknown suffix (known: //IGNORE, //TRANSLIT, //COMPOSE)"
                               : "has an unknown suffix (known: //IGNORE, //TRANSLIT)";
                return false;
            }
            *flags |= found->flags;
        }
        p += w;
    }
    return true;
}
