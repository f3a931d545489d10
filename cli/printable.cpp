#include "printable.h"

namespace {

void append_escape(std::string &to, unsigned char b) {
    static const char DIGITS[] = "0123456789ABCDEF";
    to += "\\x";
    to += DIGITS[b >> 4];
    to += DIGITS[b & 15];
}

} // namespace

std::string printable(const std::string &s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char b = (unsigned char)s[i];
        if (b < 0x20 || b == 0x7F) {
            append_escape(out, b);
        } else if (b == 0xC2 && i + 1 < s.size() && (unsigned char)s[i + 1] >= 0x80 &&
                   (unsigned char)s[i + 1] <= 0x9F) {
            // U+0080..U+009F, which a UTF-8 terminal may obey as controls.
            append_escape(out, b);
            append_escape(out, (unsigned char)s[++i]);
        } else {
            out += (char)b;
        }
    }
    return out;
}
