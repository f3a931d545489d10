// The lookup of the ISO-2022-KR loops against CPython's codec, live: two
// bytes read in the shifted state are a pair only when both lie in
// 0x21-0x7E, and then they mean what EUC-KR's bytes with the high bits set
// mean (the codec's character, or a documented row it lacks).  With bytes
// below 0x80 this is EUC-KR's dense index at the key with the high bits set,
// which is what the loops' blocks look up.

#include <gtest/gtest.h>

#include "iso2022kr_shifted_pair.h"
#include "outside_references.h"

namespace {

bool in_gl94(uint32_t b) { return b >= 0x21 && b <= 0x7E; }

TEST(Iso2022krShiftedPair, AgreesWithTheCodecForEveryTwoBytes) {
    ASSERT_FALSE(cpython_euc_kr().empty());
    size_t mapped = 0;
    for (uint32_t b0 = 0; b0 < 256; ++b0)
        for (uint32_t b1 = 0; b1 < 256; ++b1) {
            uint32_t expected =
                in_gl94(b0) && in_gl94(b1) ? expected_pair(b0 | 0x80, b1 | 0x80) : 0;
            ASSERT_EQ(iso2022kr_shifted_pair(b0 << 8 | b1), expected) << b0 << " " << b1;
            mapped += expected != 0;
        }
    EXPECT_EQ(mapped, expected_mapped_pairs().size());
}

TEST(Iso2022krShiftedPair, LiteralRows) {
    const struct {
        uint16_t bytes;
        uint32_t ucs;
    } rows[] = {
        {0x3021, 0xAC00}, {0x332A, 0xB098}, {0x2266, 0x20AC}, {0x2121, 0x3000},
        {0x4921, 0xF700}, {0x7E7E, 0xF7BB}, {0x2268, 0},      {0x3080, 0},
        {0xB0A1, 0},      {0x300F, 0},      {0x0E30, 0},      {0x2030, 0},
        {0x307F, 0},      {0x7F21, 0},      {0x30A1, 0},      {0xB021, 0},
    };
    for (const auto &r : rows)
        EXPECT_EQ(iso2022kr_shifted_pair(r.bytes), r.ucs) << std::hex << r.bytes;
}

} // namespace
