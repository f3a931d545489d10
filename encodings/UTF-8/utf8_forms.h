#ifndef UTF8_FORMS_H
#define UTF8_FORMS_H

// UTF-8 forms of BMP codes as whole words, for loops that write a character
// with one store: the bytes in writing order from the low end, and their
// count in bits 24-31.  A loop from a two-byte encoding keeps a table of
// them indexed like its dense index of code points, made at compile time.

#include <stdint.h>

constexpr uint32_t utf8_bmp_form(uint32_t code) {
    if (code < 0x80)
        return 1u << 24 | code;
    if (code < 0x800)
        return 2u << 24 | (0x80 | (code & 0x3F)) << 8 | (0xC0 | code >> 6);
    return 3u << 24 | (0x80 | (code & 0x3F)) << 16 | (0x80 | (code >> 6 & 0x3F)) << 8 |
           (0xE0 | code >> 12);
}

struct utf8_form_table {
    uint32_t form[0x10000];
};

// The forms of the values of a two-byte-keyed index of BMP codes (0 stays
// 0: no character).
template <class Index> constexpr utf8_form_table utf8_forms_of(const Index &index) {
    utf8_form_table t{};
    for (unsigned key = 0; key < 0x10000; ++key)
        t.form[key] = index.ucs[key] ? utf8_bmp_form(index.ucs[key]) : 0;
    return t;
}

// The table of an index, once per module however many builds of a bulk
// step read it (modules/pair_bulk.cpp), made once for the build in an
// object of its own (utf8_forms_<index>.cpp), from the index's maker
// (dense_index.h).
template <const auto &Index> struct utf8_forms_home {
    static const utf8_form_table table;
};
// Defined in that one object only, on purpose: clang would warn at every use.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wundefined-var-template"
#endif
template <const auto &Index>
inline constexpr const utf8_form_table &UTF8_FORMS_OF = utf8_forms_home<Index>::table;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

#endif
