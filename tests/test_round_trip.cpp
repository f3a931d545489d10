// Lossless both ways between the modules of a pair of directions: what one
// module cannot convert it writes as hex escapes, and the other module,
// restoring them, gives back the original bytes.  A property over random
// input, one generator per pair: each draws text in the first module's
// source encoding with what that module must escape.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "module_registry.h"

namespace {

// Converts the whole of `input` in one call with plenty of room, then
// flushes; returns the output and sets *consumed.
std::string convert(const module_api &m, uint32_t flags, const std::string &input,
                    size_t *consumed) {
    void *cd = m.open_attr((int)flags, nullptr);
    std::string out(96 * input.size() + 64, '\0');
    const char *in = input.data();
    size_t left = input.size();
    char *o = out.data();
    size_t room = out.size();
    m.iconv(cd, &in, &left, &o, &room);
    *consumed = input.size() - left;
    m.iconv(cd, nullptr, nullptr, &o, &room);
    m.close(cd);
    out.resize(out.size() - room);
    return out;
}

bool holds_escape_text(const std::string &s, size_t unit) {
    // The prefixes as text in the source encoding: ASCII in units of `unit`
    // bytes, the character in the last byte (EUC-KR: 1, UCS-4BE: 4).
    auto as_text = [unit](const char *ascii) {
        std::string t;
        for (const char *p = ascii; *p; ++p)
            t += std::string(unit - 1, '\0') + *p;
        return t;
    };
    return s.find(as_text("IL--")) != std::string::npos ||
           s.find(as_text("NI--")) != std::string::npos;
}

// EUC-KR with damage: valid pairs of every kind, ASCII, NUL, bad and
// unmapped pairs, stray high bytes, maybe a lone lead byte at the end.
std::string damaged_euckr(std::mt19937 &rng) {
    std::string s;
    for (int i = 0, n = 1 + (int)(rng() % 40); i < n; ++i) {
        switch (rng() % 8) {
        case 0:
            s += (char)(rng() % 0x80);
            break;
        case 1:
            s += "ILN-"[rng() % 4]; // parts of prefixes, rarely a whole one
            break;
        case 2:
        case 3:
            s += (char)(0xA1 + rng() % 94);
            s += (char)(0xA1 + rng() % 94);
            break;
        case 4:
            s += (char)(0xB0 + rng() % 25); // Hangul
            s += (char)(0xA1 + rng() % 94);
            break;
        case 5:
            s += (char)(rng() % 2 ? 0xC9 : 0xFE); // user-defined rows
            s += (char)(0xA1 + rng() % 94);
            break;
        case 6:
            s += rng() % 2 ? "\xA2\xE8" : "\xAD\xA1"; // well-formed, no Unicode value
            break;
        default:
            s += (char)(0x80 + rng() % 0x80); // a stray high byte: takes the next with it
            break;
        }
    }
    return s;
}

std::string unit(uint32_t code) {
    std::string u(4, '\0');
    for (int i = 0; i < 4; ++i)
        u[(size_t)i] = (char)(code >> (24 - 8 * i));
    return u;
}

// UCS-4BE text with characters EUC-KR lacks, and illegal units.  Not
// drawn: the byte-order mark, which the reader drops, and U+F759-U+F75D,
// which EUC-KR writes at the positions of five table syllables.
std::string unicode_with_gaps(std::mt19937 &rng) {
    std::string s;
    for (int i = 0, n = 1 + (int)(rng() % 30); i < n; ++i) {
        uint32_t code;
        switch (rng() % 9) {
        case 0:
            code = rng() % 0x80;
            break;
        case 1:
            code = (uint32_t)"ILN-0A"[rng() % 6];
            break;
        case 2:
            code = 0xAC00 + rng() % 11172; // Hangul syllables, most not in EUC-KR
            break;
        case 3:
            code = 0x4E00 + rng() % 0x5200; // CJK ideographs
            break;
        case 4:
            code = 0xF700 + rng() % 0x200; // the user-defined block and beyond
            break;
        case 5:
            code = rng() % 0x10000;
            break;
        case 6:
            code = 0x10000 + rng() % 0x100000;
            break;
        case 7:
            code = rng(); // up to 0xFFFFFFFF: the top half is illegal
            break;
        default:
            code = 0xD800 + rng() % 0x800; // surrogates: illegal
            break;
        }
        if (code == 0xFEFF || (code >= 0xF759 && code <= 0xF75D))
            code = 'x';
        s += unit(code);
    }
    if (rng() % 5 == 0)
        s += std::string(1 + rng() % 3, '\0'); // a truncated unit at the end
    return s;
}

struct round_trip {
    const char *there, *back; // module names
    std::string (*generate)(std::mt19937 &);
    size_t unit, back_unit; // bytes of an ASCII character in the two encodings
    friend void PrintTo(const round_trip &r, std::ostream *os) { *os << r.there; }
};

const round_trip ROUND_TRIPS[] = {
    {"EUC-KR%UCS-4BE", "UCS-4BE%EUC-KR", damaged_euckr, 1, 4},
    {"UCS-4BE%EUC-KR", "EUC-KR%UCS-4BE", unicode_with_gaps, 4, 1},
};

class RoundTrip : public ::testing::TestWithParam<round_trip> {};

TEST_P(RoundTrip, EscapesThereAndRestoredBackGiveTheOriginal) {
    const round_trip &r = GetParam();
    const module_api &there = module_build{&registered_module_named(r.there), false}.api();
    const module_api &back = module_build{&registered_module_named(r.back), false}.api();
    const uint32_t hex = ICVF_HEX_ILLEGAL | ICVF_HEX_NONID;
    const uint32_t unhex = ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID;
    std::mt19937 rng(1234);
    int escaped = 0;
    for (int round = 0; round < 1000; ++round) {
        std::string original = r.generate(rng);
        if (holds_escape_text(original, r.unit))
            continue; // escape text in the input cannot be told from an escape
        size_t used, used_back;
        std::string middle = convert(there, hex, original, &used);
        std::string restored = convert(back, unhex, middle, &used_back);
        escaped += holds_escape_text(middle, r.back_unit);
        // Only a character cut by the end of the input is left over.
        ASSERT_GE(used + 4, original.size());
        ASSERT_EQ(used_back, middle.size());
        ASSERT_EQ(restored, original.substr(0, used))
            << "round " << round << ": " << testing::PrintToString(original);
    }
    // Most rounds met something to escape.
    EXPECT_GT(escaped, 500);
}

std::string pair_name(const testing::TestParamInfo<round_trip> &info) {
    return module_build{&registered_module_named(info.param.there), false}.id();
}

INSTANTIATE_TEST_SUITE_P(Pairs, RoundTrip, ::testing::ValuesIn(ROUND_TRIPS), pair_name);

} // namespace
