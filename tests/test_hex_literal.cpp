// Hex escapes judged by their literal text, not by the module's own
// parser: every digit 0-F in both places of a byte, written for illegal
// input and read back from input, in both builds of the module.

#include <gtest/gtest.h>

#include "module_api.h"
#include "outside_references.h"

namespace {

bytes raw(const std::string &s) { return bytes(s.begin(), s.end()); }

bytes convert(const module_api &m, uint32_t flags, const bytes &input) {
    void *cd = m.open_attr((int)flags, nullptr);
    bytes out(64 * input.size() + 64);
    const char *in = reinterpret_cast<const char *>(input.data());
    char *o = reinterpret_cast<char *>(out.data());
    size_t left = input.size(), room = out.size();
    size_t r = m.iconv(cd, &in, &left, &o, &room);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(left, 0u);
    m.iconv(cd, nullptr, nullptr, &o, &room);
    m.close(cd);
    out.resize(out.size() - room);
    return out;
}

class HexLiteral : public ::testing::TestWithParam<const char *> {
protected:
    module_api m = module_api::load(GetParam());
};

// Illegal sequences whose bytes hold every digit in the high and in the
// low place, and the escapes they must become, typed out.
TEST_P(HexLiteral, IllegalInputIsWrittenAsTheseEscapes) {
    const struct {
        const char *input, *escape;
    } cases[] = {
        {"\x80\x0A", "IL--80IL--0A"}, {"\x91\x1B", "IL--91IL--1B"}, {"\xA0\x2C", "IL--A0IL--2C"},
        {"\xB3\x3D", "IL--B3IL--3D"}, {"\xC9\x4E", "IL--C9IL--4E"}, {"\xD5\x5F", "IL--D5IL--5F"},
        {"\xE6\x60", "IL--E6IL--60"}, {"\xF7\x71", "IL--F7IL--71"}, {"\xFF\x82", "IL--FFIL--82"},
        {"\xA2\x93", "IL--A2IL--93"}, {"\xFE\xA0", "IL--FEIL--A0"}, {"\xB4\x08", "IL--B4IL--08"},
        {"\xC9\x0A", "IL--C9IL--0A"}, {"\xA2\xE8", "IL--A2IL--E8"}, {"\xAD\xA1", "IL--ADIL--A1"},
        {"\x8C\xFF", "IL--8CIL--FF"}, {"\x9D\xEC", "IL--9DIL--EC"}, {"\xFE\xFF", "IL--FEIL--FF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.escape);
        EXPECT_TRUE(same_bytes(convert(m, ICVF_HEX_ILLEGAL, raw(c.input)), ucs4be_text(c.escape)));
    }
    // Together, between characters.
    EXPECT_TRUE(same_bytes(convert(m, ICVF_HEX_ILLEGAL, raw("a\xC9\x0A" "b\xFE\x41" "c")),
                           ucs4be_text("aIL--C9IL--0AbIL--FEIL--41c")));
}

// Escapes in the input, upper and lower case, every digit in both places,
// and the bytes they must give.
TEST_P(HexLiteral, EscapesInTheInputGiveTheseBytes) {
    const struct {
        const char *escape;
        unsigned char byte;
    } cases[] = {
        {"IL--0F", 0x0F}, {"IL--1e", 0x1E}, {"IL--2D", 0x2D}, {"IL--3c", 0x3C}, {"IL--4B", 0x4B},
        {"IL--5a", 0x5A}, {"IL--69", 0x69}, {"IL--78", 0x78}, {"IL--87", 0x87}, {"IL--96", 0x96},
        {"IL--A5", 0xA5}, {"IL--b4", 0xB4}, {"IL--C3", 0xC3}, {"IL--d2", 0xD2}, {"IL--E1", 0xE1},
        {"IL--f0", 0xF0}, {"IL--C9", 0xC9}, {"IL--FE", 0xFE}, {"IL--0A", 0x0A}, {"IL--aF", 0xAF},
        {"IL--Fa", 0xFA}, {"IL--00", 0x00}, {"IL--ff", 0xFF}, {"IL--cB", 0xCB}, {"IL--Dc", 0xDC},
        {"IL--eE", 0xEE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.escape);
        EXPECT_TRUE(same_bytes(convert(m, ICVF_UNHEX_ILLEGAL, raw(c.escape)), bytes{c.byte}));
        std::string nonid = std::string("NI") + (c.escape + 2);
        EXPECT_TRUE(same_bytes(convert(m, ICVF_UNHEX_NONID, raw(nonid)), bytes{c.byte}));
    }
    // Not digits: the text stays text.
    for (const char *text : {"IL--G0", "IL--0g", "IL--/0", "IL--:0", "IL--@0", "IL--`0"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(same_bytes(convert(m, ICVF_UNHEX_ILLEGAL, raw(text)), ucs4be_text(text)));
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, HexLiteral,
                         ::testing::Values(ICV_MODULE_PATH, ICV_GENERIC_MODULE_PATH),
                         [](const auto &info) {
                             return std::string(info.index == 0 ? "Shipped" : "GenericLoop");
                         });

} // namespace
