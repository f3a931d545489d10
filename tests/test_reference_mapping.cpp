// The mapping judged by outside references: CPython's euc_kr codec, run now;
// the documented rows it lacks, by their rules; the C library's charmap
// where it agrees with the code table; and the committed dump of the codec,
// which must still be what the codec says.  The shipped module and the
// build on the generic loop are both judged, one pair per call.

#include <errno.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "euckr_ucs4be_model.h"
#include "module_api.h"
#include "outside_references.h"

namespace {

// What one call makes of the two bytes b0 b1 alone: the value written, or 0
// after EILSEQ with nothing consumed or written; anything else is
// reported as a failure.
std::map<uint32_t, uint32_t> convert_every_pair(const module_api &m) {
    std::map<uint32_t, uint32_t> got;
    void *cd = m.open_attr(0, nullptr);
    for (uint32_t b0 = 0x80; b0 <= 0xFF; ++b0) {
        for (uint32_t b1 = 0; b1 <= 0xFF; ++b1) {
            const char in_bytes[2] = {(char)b0, (char)b1};
            unsigned char out[8] = {0};
            const char *in = in_bytes;
            char *o = reinterpret_cast<char *>(out);
            size_t left = 2, room = sizeof out;
            errno = 0;
            size_t r = m.iconv(cd, &in, &left, &o, &room);
            uint32_t code = b0 << 8 | b1;
            if (r == 0 && left == 0 && room == 4) {
                got[code] = (uint32_t)out[0] << 24 | (uint32_t)out[1] << 16 |
                            (uint32_t)out[2] << 8 | out[3];
                if (got[code] == 0)
                    ADD_FAILURE() << std::hex << code << " became U+0000";
            } else if (r == FAIL && errno == EILSEQ && left == 2 && room == sizeof out) {
                got[code] = 0;
            } else {
                ADD_FAILURE() << std::hex << code << ": result " << r << ", errno " << std::dec
                              << errno << ", " << left << " bytes left, " << room
                              << " bytes of room left";
            }
        }
    }
    m.close(cd);
    return got;
}

const std::map<uint32_t, uint32_t> &module_pairs(const char *path) {
    static std::map<std::string, std::map<uint32_t, uint32_t>> by_module;
    auto it = by_module.find(path);
    if (it == by_module.end())
        it = by_module.emplace(path, convert_every_pair(module_api::load(path))).first;
    return it->second;
}

std::string u(uint32_t v) {
    char s[16];
    snprintf(s, sizeof s, v ? "U+%04X" : "illegal", v);
    return s;
}

class ReferenceMapping : public ::testing::TestWithParam<const char *> {};

// Every two bytes from 0x8000 to 0xFFFF, read as one character or refused
// as illegal, as the codec reads them (the documented rows apart).
TEST_P(ReferenceMapping, EveryTwoByteValueAsTheCodecReadsIt) {
    const auto &got = module_pairs(GetParam());
    ASSERT_EQ(cpython_euc_kr().size(), 0x8000u);
    int wrong = 0;
    for (uint32_t code = 0x8000; code <= 0xFFFF; ++code) {
        uint32_t expected = expected_pair(code >> 8, code & 0xFF);
        auto it = got.find(code);
        if (it != got.end() && it->second == expected)
            continue;
        if (++wrong <= 20)
            ADD_FAILURE() << std::hex << "0x" << code << ": module "
                          << (it == got.end() ? "?" : u(it->second)) << ", expected "
                          << u(expected);
    }
    EXPECT_EQ(wrong, 0);
}

// The rows added by rule are exactly where the codec has nothing, and the
// module's lead bytes 0x80-0xA0 and 0xFF begin no character.
TEST_P(ReferenceMapping, DocumentedRowsAreWhereTheCodecIsSilent) {
    const auto &codec = cpython_euc_kr();
    const auto &got = module_pairs(GetParam());
    size_t codec_pairs = 0;
    for (uint32_t code = 0x8000; code <= 0xFFFF; ++code) {
        uint32_t b0 = code >> 8;
        if (documented_addition(code)) {
            EXPECT_EQ(codec.at(code), 0u) << std::hex << code;
        }
        if (b0 <= 0xA0 || b0 == 0xFF) {
            EXPECT_EQ(codec.at(code), 0u) << std::hex << code;
            EXPECT_EQ(got.at(code), 0u) << std::hex << code;
        }
        codec_pairs += codec.at(code) != 0;
    }
    // KS X 1001 without the Hangul filler, which the codec reads only as
    // the start of a composed sequence.
    EXPECT_EQ(codec_pairs, 8225u);
    EXPECT_EQ(expected_mapped_pairs().size(), 8225u + 1 + 188);
}

// The C library's charmap agrees on every pair it has, except 0xA2E8 (a
// later addition to the code table that this mapping leaves out), and has
// every pair the module maps outside the user-defined rows.
TEST_P(ReferenceMapping, AgreesWithTheCharmap) {
    bool present = false;
    const auto &charmap = charmap_euc_kr(&present);
    if (!present)
        GTEST_SKIP() << ICV_CHARMAP << " is missing (Debian package locales)";
    const auto &got = module_pairs(GetParam());
    ASSERT_GT(charmap.size(), 8000u);
    int wrong = 0;
    for (const auto &[code, value] : charmap) {
        uint32_t expected = code == 0xA2E8 ? 0 : value;
        if (got.count(code) && got.at(code) == expected)
            continue;
        if (++wrong <= 20)
            ADD_FAILURE() << std::hex << "0x" << code << ": module "
                          << (got.count(code) ? u(got.at(code)) : "?") << ", charmap " << u(value);
    }
    for (const auto &[code, value] : got) {
        uint32_t row = code >> 8;
        if (value == 0 || row == 0xC9 || row == 0xFE || charmap.count(code))
            continue;
        if (++wrong <= 20)
            ADD_FAILURE() << std::hex << "0x" << code << " is mapped, the charmap lacks it";
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, ReferenceMapping,
                         ::testing::Values(ICV_MODULE_PATH, ICV_GENERIC_MODULE_PATH),
                         [](const auto &info) {
                             return std::string(info.index == 0 ? "Shipped" : "GenericLoop");
                         });

// The committed dump is the table's source; it must still be what the
// codec gives (the comment lines name the Python version and may differ).
TEST(CodecDump, IsWhatTheDumpScriptPrintsNow) {
    int status = 0;
    std::string now = command_output(std::string("'") + ICV_PYTHON + "' '" + ICV_SOURCE_DIR +
                                         "/generators/dump_euc_kr_codec.py'",
                                     &status);
    ASSERT_EQ(status, 0);
    std::ifstream f(std::string(ICV_SOURCE_DIR) + "/generators/data/euc_kr_codec.txt");
    std::string committed((std::istreambuf_iterator<char>(f)), {});
    auto data_lines = [](const std::string &text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#')
                lines.push_back(line);
        return lines;
    };
    std::vector<std::string> a = data_lines(now), b = data_lines(committed);
    ASSERT_GT(a.size(), 8000u);
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        ASSERT_EQ(a[i], b[i]) << "line " << i << " of the data (script now vs committed dump)";
    EXPECT_EQ(a.size(), b.size());
}

// The fuzzers' and tests' model reads the dump and adds the documented rows
// itself; it must say what the live codec says.
TEST(ReferenceModel, MappingAgreesWithTheCodec) {
    ASSERT_EQ(ref_load_mapping(ICV_SOURCE_DIR "/generators/data/euc_kr_codec.txt"), 0);
    int wrong = 0;
    for (uint32_t code = 0x8000; code <= 0xFFFF; ++code) {
        uint32_t expected = expected_pair(code >> 8, code & 0xFF);
        uint32_t model = ref_pair_value(code >> 8, code & 0xFF);
        if (model != expected && ++wrong <= 20)
            ADD_FAILURE() << std::hex << "0x" << code << ": model " << u(model) << ", expected "
                          << u(expected);
    }
    EXPECT_EQ(wrong, 0);
    const uint16_t *pairs;
    EXPECT_EQ(ref_mapped_pairs(&pairs), expected_mapped_pairs().size());
}

} // namespace
