#ifndef OUTSIDE_REFERENCES_H
#define OUTSIDE_REFERENCES_H

// What the tests judge the module by, taken from outside it at test time:
// CPython's euc_kr codec (python3 run now), the C library's charmap, and the
// documented rows the codec lacks, written out by their rules.  Nothing
// here reads the module's table.

#include <stdint.h>
#include <stdio.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Runs a shell command and returns what it printed; *status gets the exit
// status (-1 when it could not run).
inline std::string command_output(const std::string &command, int *status) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) {
        *status = -1;
        return out;
    }
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    *status = pclose(p);
    return out;
}

// Lines "XXXX YYYY" or "XXXX -" -> {XXXX: YYYY or 0}.
inline std::map<uint32_t, uint32_t> parse_pairs(const std::string &text) {
    std::map<uint32_t, uint32_t> pairs;
    std::istringstream lines(text);
    std::string code, value;
    while (lines >> code >> value)
        pairs[(uint32_t)std::stoul(code, nullptr, 16)] =
            value == "-" ? 0 : (uint32_t)std::stoul(value, nullptr, 16);
    return pairs;
}

// How the live codec reads each two bytes 0x8000-0xFFFF: the character's
// value, or 0 when they do not decode to one character.
inline const std::map<uint32_t, uint32_t> &cpython_euc_kr() {
    static const std::map<uint32_t, uint32_t> pairs = [] {
        int status = 0;
        std::string out = command_output(
            std::string("'") + ICV_PYTHON + "' '" + ICV_SOURCE_DIR +
                "/tests/reference/cpython_euc_kr.py'",
            &status);
        std::map<uint32_t, uint32_t> p = parse_pairs(out);
        if (status != 0 || p.size() != 0x8000) {
            ADD_FAILURE() << "running CPython's euc_kr codec failed (status " << status << ", "
                          << p.size() << " lines)";
            p.clear();
        }
        return p;
    }();
    return pairs;
}

// The two-byte entries of the C library's EUC-KR charmap; empty when the
// machine has no charmaps (the locales package).
inline const std::map<uint32_t, uint32_t> &charmap_euc_kr(bool *present) {
    static bool found = false;
    static const std::map<uint32_t, uint32_t> pairs = [] {
        FILE *f = fopen(ICV_CHARMAP, "rb");
        if (!f)
            return std::map<uint32_t, uint32_t>{};
        fclose(f);
        found = true;
        int status = 0;
        std::string out = command_output(std::string("'") + ICV_PYTHON + "' '" +
                                             ICV_SOURCE_DIR +
                                             "/tests/reference/charmap_pairs.py' '" +
                                             ICV_CHARMAP + "'",
                                         &status);
        if (status != 0)
            ADD_FAILURE() << "reading " << ICV_CHARMAP << " failed";
        return parse_pairs(out);
    }();
    *present = found;
    return pairs;
}

// The rows that the module has and the codec lacks, by their documented
// rules; 0 for a position that is not one of them.
inline uint32_t documented_addition(uint32_t code) {
    uint32_t row = code >> 8, cell = code & 0xFF;
    if (cell < 0xA1 || cell > 0xFE)
        return 0;
    if (code == 0xA4D4)
        return 0x3164; // Hangul filler: an ordinary pair here
    static const uint32_t c9_syllables[5] = {0xB894, 0xC330, 0xC3BC, 0xC4D4, 0xCB2C};
    if (row == 0xC9)
        return cell >= 0xFA ? c9_syllables[cell - 0xFA] : 0xF700 + cell - 0xA1;
    if (row == 0xFE)
        return 0xF75E + cell - 0xA1;
    return 0;
}

// What the module must make of the two bytes b0 b1 (b0 >= 0x80): the
// character's value, or 0 for illegal input.
inline uint32_t expected_pair(uint32_t b0, uint32_t b1) {
    uint32_t code = b0 << 8 | b1;
    if (uint32_t v = documented_addition(code))
        return v;
    auto it = cpython_euc_kr().find(code);
    return it == cpython_euc_kr().end() ? 0 : it->second;
}

// Every pair the module must map, ascending.
inline const std::vector<uint32_t> &expected_mapped_pairs() {
    static const std::vector<uint32_t> pairs = [] {
        std::vector<uint32_t> p;
        for (uint32_t b0 = 0xA1; b0 <= 0xFE; ++b0)
            for (uint32_t b1 = 0xA1; b1 <= 0xFE; ++b1)
                if (expected_pair(b0, b1))
                    p.push_back(b0 << 8 | b1);
        return p;
    }();
    return pairs;
}

// Byte strings compared without printing them: equal sizes and contents,
// or where they first differ with a few bytes around it.
template <class A, class B>
testing::AssertionResult same_bytes(const A &got, const B &expected) {
    size_t n = std::min(got.size(), expected.size()), at = 0;
    while (at < n && (unsigned char)got[at] == (unsigned char)expected[at])
        ++at;
    if (at == n && got.size() == expected.size())
        return testing::AssertionSuccess();
    auto window = [at](const auto &s) {
        std::ostringstream o;
        size_t from = at >= 8 ? at - 8 : 0;
        for (size_t i = from; i < std::min(s.size(), at + 16); ++i) {
            char hex[4];
            snprintf(hex, sizeof hex, "%02X", (unsigned char)s[i]);
            o << (i == at ? "[" : "") << hex << (i == at ? "] " : " ");
        }
        return o.str();
    };
    return testing::AssertionFailure()
           << "sizes " << got.size() << " and " << expected.size() << ", first difference at byte "
           << at << "\n  got:      " << window(got) << "\n  expected: " << window(expected);
}

#endif
