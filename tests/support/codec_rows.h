#ifndef CODEC_ROWS_H
#define CODEC_ROWS_H

// Row runners for an encoding's reader, writer and mapping functions,
// called as the engine calls them: one fresh state per row, every row traced
// by its input, and what a failing call must leave alone checked against a
// filler value; and for conversion calls through the engine between two
// descriptors.

#include <errno.h>
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "generic_iconv.h"
#include "test_encodings.h"

// In a mapping row: the code has no counterpart.
inline constexpr uint32_t NONE = 0xFFFFFFFF;
// What the runners put where a call that fails must not write.
inline constexpr uint32_t UNTOUCHED = 0xEEEEEEEE;
inline constexpr unsigned char UNTOUCHED_BYTE = 0xEE;

struct read_case {
    std::vector<unsigned char> input;
    int result;
    int err;
    uint32_t inc; // GENERIC_NO_CHAR: left untouched
};

using read_char_fn = int (*)(generic_state *, const unsigned char *, size_t, uint32_t *);

inline void expect_reads(read_char_fn read, std::span<const read_case> cases) {
    for (const read_case &c : cases) {
        generic_state st{};
        uint32_t inc = GENERIC_NO_CHAR;
        int r = read(&st, c.input.data(), c.input.size(), &inc);
        SCOPED_TRACE(testing::PrintToString(c.input));
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(st.error, c.err);
        EXPECT_EQ(inc, c.inc);
    }
}

struct write_case {
    uint32_t inc;
    size_t room;
    int err;                          // 0: written
    std::vector<unsigned char> bytes; // all of them, or none on an error
};

using output_char_fn = int (*)(generic_state *, uint32_t, unsigned char *, size_t);

inline void expect_writes(output_char_fn write, std::span<const write_case> cases) {
    for (const write_case &c : cases) {
        generic_state st{};
        std::vector<unsigned char> out(4, UNTOUCHED_BYTE);
        int r = write(&st, c.inc, out.data(), c.room);
        SCOPED_TRACE(testing::Message() << std::hex << c.inc << " in " << c.room);
        EXPECT_EQ(r, (int)c.bytes.size());
        EXPECT_EQ(st.error, c.err);
        std::vector<unsigned char> expected = c.bytes;
        expected.resize(out.size(), UNTOUCHED_BYTE);
        EXPECT_EQ(out, expected);
    }
}

struct to_ucs4_case {
    uint32_t inc, ucs4; // ucs4 NONE: no mapping
};

using inc_to_ucs4_fn = int (*)(uint32_t *, size_t *, uint32_t);

inline void expect_to_ucs4(inc_to_ucs4_fn map, std::span<const to_ucs4_case> cases) {
    for (const to_ucs4_case &c : cases) {
        uint32_t ucs4 = UNTOUCHED;
        size_t len = 0;
        int r = map(&ucs4, &len, c.inc);
        SCOPED_TRACE(testing::Message() << std::hex << c.inc);
        bool mapped = c.ucs4 != NONE;
        EXPECT_EQ(r, mapped ? 4 : 0);
        EXPECT_EQ(ucs4, mapped ? c.ucs4 : UNTOUCHED);
        EXPECT_EQ(len, mapped ? 4u : 0u);
    }
}

struct from_ucs4_case {
    uint32_t ucs4, inc; // inc NONE: no form
};

using ucs4_to_inc_fn = int (*)(uint32_t *, const uint32_t *, size_t);

inline void expect_from_ucs4(ucs4_to_inc_fn map, std::span<const from_ucs4_case> cases) {
    for (const from_ucs4_case &c : cases) {
        uint32_t inc = UNTOUCHED;
        int r = map(&inc, &c.ucs4, 4);
        SCOPED_TRACE(testing::Message() << std::hex << c.ucs4);
        bool mapped = c.inc != NONE;
        EXPECT_EQ(r, mapped ? 4 : 0);
        EXPECT_EQ(inc, mapped ? c.inc : UNTOUCHED);
    }
}

// A row of a table of conversion calls: one _generic_iconv call on a fresh
// state over the two descriptors the table is for, with `room` bytes of
// output room.  `prepare`, when given, binds to the opened state what a
// binding would supply (a composition table, say) before the call.
struct call_row {
    const char *what;
    uint32_t flags;
    std::string input;
    size_t result; // (size_t)-1: the call fails
    int err;
    size_t consumed;
    std::string output;
    size_t room = 256;
    void (*prepare)(generic_state *) = nullptr;
    friend void PrintTo(const call_row &r, std::ostream *os) { *os << r.what; }
};

inline void expect_call_row(const enc_desc *from, const enc_desc *to, const call_row &row) {
    engine_state e(from, to, row.flags);
    if (row.prepare)
        row.prepare(e.st);
    engine_result r = engine_call(e.st, row.input, row.room);
    SCOPED_TRACE(row.what);
    EXPECT_EQ(r.result, row.result);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.consumed, row.consumed);
    EXPECT_EQ(r.output, row.output);
}

// Test names for a table of rows: their index.
inline std::string row_index(const testing::TestParamInfo<call_row> &info) {
    return std::to_string(info.index);
}

#endif
