/*
 * Writes a position as text for messages, for example "in.txt:3:7 (byte 42)"; describe wraps
 * append_to, which extends a string the caller already has.
 */
#include "position.h"

namespace {

void append_number(std::string &to, unsigned long long v) {
    // Room for the 20 digits of the largest 64-bit value.
    char digits[20];
    char *end = digits + sizeof digits, *p = end;
    do
        *--p = (char)('0' + v % 10);
    while ((v /= 10) != 0);
    to.append(p, (size_t)(end - p));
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
