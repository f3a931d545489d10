#include "position.h"

#include <string.h>

#include <cctype>

char_rule char_rule_for(const std::string &encoding) {
    std::string upper;
    for (char c : encoding)
        upper += (char)std::toupper((unsigned char)c);
    if (upper.rfind("EUC", 0) == 0)
        return char_rule::euc_pairs;
    if (upper.rfind("UCS-4", 0) == 0 || upper.rfind("UTF-32", 0) == 0)
        return char_rule::four_bytes;
    return char_rule::single;
}

namespace {

size_t count_characters(const unsigned char *bytes, size_t n, char_rule rule) {
    switch (rule) {
    case char_rule::four_bytes:
        return n / 4;
    case char_rule::euc_pairs: {
        size_t high = 0;
        for (size_t i = 0; i < n; ++i)
            high += bytes[i] >> 7;
        return n - high / 2;
    }
    case char_rule::single:
        break;
    }
    return n;
}

} // namespace

void position::advance(const unsigned char *bytes, size_t n, char_rule rule) {
    offset += n;
    const unsigned char *p = bytes, *end = bytes + n, *line_start = nullptr;
    while (p < end && (p = static_cast<const unsigned char *>(memchr(p, '\n', (size_t)(end - p))))) {
        ++line;
        line_start = ++p;
    }
    if (line_start)
        column = 1 + count_characters(line_start, (size_t)(end - line_start), rule);
    else
        column += count_characters(bytes, n, rule);
}

void position::advance_bad(size_t n) {
    offset += n;
    column += 1;
}

namespace {

void append_number(std::string &to, unsigned long long v) {
    char digits[20];
    int n = 0;
    do
        digits[n++] = (char)('0' + v % 10);
    while ((v /= 10) != 0);
    while (n > 0)
        to += digits[--n];
}

} // namespace

void position::append_to(std::string &to, const std::string &file) const {
    to += file;
    to += ':';
    append_number(to, line);
    to += ':';
    append_number(to, column);
    to += " (byte ";
    append_number(to, offset);
    to += ')';
}

std::string position::describe(const std::string &file) const {
    std::string s;
    append_to(s, file);
    return s;
}
