// The dense indexes of the loops to ISO-2022-KR must say exactly what the
// descriptor says for every value they cover: what ucs4_to_iso2022kr_inc
// maps a code to, and the bytes output_iso2022kr_char then writes for it
// once the shift is the character's own (a pair between SO and SI, ASCII
// outside).  Otherwise the loops and the engine's own loop would part ways
// on text the two-loop harness happens not to hold.  (The modules are
// compared with CPython's codec in cpython/test_iso2022kr.py.)

#include <gtest/gtest.h>

#include "iso2022kr.h"
#include "iso2022kr_write_index.h"
#include "test_encodings.h"
#include "utf8.h"
#include "utf8_keyed_index.h"

namespace {

// The descriptor's bytes for a code in the shift of its kind, first byte
// low; 0 for a code it has no form for, and for U+0000.
struct descriptor_bytes {
    engine_state e{&utf8_desc, &iso2022kr_desc};

    uint32_t of(uint32_t code) {
        uint32_t inc = 0;
        if (code == 0 || ucs4_to_iso2022kr_inc(&inc, &code, sizeof code) <= 0)
            return 0;
        iso2022kr_shift &state = static_cast<iso2022kr_udata *>(e.st->to_enc_udata)->now;
        state.designated = true;
        state.shifted = inc >= 0x80;
        unsigned char out[8] = {};
        int len = output_iso2022kr_char(e.st, inc, out, sizeof out);
        EXPECT_EQ(len, inc >= 0x80 ? 2 : 1) << std::hex << code;
        EXPECT_EQ(e.st->error, 0) << std::hex << code;
        return len == 2 ? out[0] | (uint32_t)out[1] << 8 : out[0];
    }
};

TEST(Iso2022krWriteIndex, AgreesWithTheDescriptorForEveryCode) {
    descriptor_bytes expected;
    // Every BMP code, and above it codes whose low bits are those of mapped
    // ones (the index must not wrap).
    for (uint32_t code = 0; code < 0x120000; code += code < 0x10000 ? 1 : 0x3F)
        ASSERT_EQ(ISO2022KR_WRITE_INDEX.lookup(code), expected.of(code)) << std::hex << code;
    for (uint32_t code : {0x7FFFFFFFu, 0x8000AC00u, 0xFFFFFFFFu, 0x0100AC00u})
        EXPECT_EQ(ISO2022KR_WRITE_INDEX.lookup(code), 0u) << std::hex << code;
}

TEST(Iso2022krWriteIndex, LiteralRows) {
    const struct {
        uint32_t code, bytes;
    } rows[] = {
        {0x41, 0x41},     {0x0A, 0x0A},     {0x7F, 0x7F},     {0x00, 0},
        {0x0E, 0},        {0x0F, 0},        {0x1B, 0},        {0xAC00, 0x2130}, // "0!"
        {0xB098, 0x2A33}, {0x20AC, 0x6622}, {0xF700, 0x2149}, {0xF7BB, 0x7E7E},
        {0xF7BC, 0},      {0xAC02, 0},      {0xD800, 0},      {0xFEFF, 0},
    };
    for (const auto &r : rows)
        EXPECT_EQ(ISO2022KR_WRITE_INDEX.lookup(r.code), r.bytes) << std::hex << r.code;
}

// The index keyed by UTF-8 bytes that the UTF-8 loop builds from the same
// values, for every one-, two- and three-byte sequence whose lead byte and
// length agree (as the loop checks): what the UTF-8 reader and the
// descriptor make of it, 0 for anything ill-formed.
constexpr unsigned KEYED_BLOCKS = utf8_keyed_blocks(make_iso2022kr_write_flat());
constexpr utf8_keyed_index<KEYED_BLOCKS> KEYED =
    fold_utf8_keyed<KEYED_BLOCKS>(make_iso2022kr_write_flat());

TEST(Iso2022krWriteIndex, KeyedByUtf8AgreesWithTheReaderAndDescriptor) {
    descriptor_bytes expected;
    for (unsigned b0 = 1; b0 < 0xF0; ++b0) {
        unsigned len = UTF8_LEADS.len[b0];
        if (len == 0)
            continue;
        for (unsigned b1 = 0x80; b1 < (len > 1 ? 0xC0u : 0x81u); ++b1)
            for (unsigned b2 = 0x80; b2 < (len > 2 ? 0xC0u : 0x81u); ++b2) {
                const unsigned char bytes[3] = {(unsigned char)b0, (unsigned char)b1,
                                                (unsigned char)b2};
                uint32_t x = b0;
                for (unsigned i = 1; i < len; ++i)
                    x = x << 8 | bytes[i];
                generic_state st{};
                uint32_t code = 0;
                bool whole = read_utf8_char(&st, bytes, len, &code) == (int)len && st.error == 0;
                ASSERT_EQ(KEYED.lookup(x), whole ? expected.of(code) : 0)
                    << std::hex << b0 << " " << b1 << " " << b2;
            }
    }
}

} // namespace
