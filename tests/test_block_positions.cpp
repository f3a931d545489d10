// Every mapped pair at every position of the specialised loop's 32-byte
// blocks, against the values CPython's codec (and the documented rows)
// give, and against the build on the generic loop.  The loop converts an
// all-pair block at a fixed stride, sixteen slots, and a block that mixes
// ASCII and pairs character by character, where a pair may begin at any
// offset, the last one reaching into the next block; so each pair is put
// in every slot of the first kind and at every offset of the second.  Run
// at each CPU level the loop has kernels for, skipped at one this CPU lacks.

#include <gtest/gtest.h>

#include "cpu_level.h"
#include "module_api.h"
#include "outside_references.h"

namespace {

// A text of repeated units; each unit holds `before` ASCII bytes, then
// `pairs` pairs taken in turn from the sequence, then `after` ASCII bytes.
// `shift` filler pairs come first, so each pair's place in a unit moves
// with the shift.  Sixteen more pairs at the end keep the last unit out of
// the loop's short tail.
struct layout {
    const char *what;
    int before, pairs, after, shifts;
};

const layout LAYOUTS[] = {
    // 32 shifts: every slot of a block twice as long, too.
    {"all-pair blocks, slots 0-15", 0, 16, 0, 32},
    {"mixed blocks, pairs at odd offsets 1-31", 1, 16, 0, 16},
    {"mixed blocks, pairs at even offsets 2-30", 2, 15, 0, 15},
    {"mixed blocks, pairs at even offsets 0-28", 0, 15, 2, 15},
};

void add_pair(std::string &text, bytes &expected, uint32_t code) {
    text += (char)(code >> 8);
    text += (char)code;
    bytes unit = ucs4be({expected_pair(code >> 8, code & 0xFF)});
    expected.insert(expected.end(), unit.begin(), unit.end());
}

void add_ascii(std::string &text, bytes &expected, int n) {
    for (int i = 0; i < n; ++i) {
        char c = (char)('a' + (text.size() % 26));
        text += c;
        bytes unit = ucs4be({(uint32_t)(unsigned char)c});
        expected.insert(expected.end(), unit.begin(), unit.end());
    }
}

bytes convert(const module_api &m, const std::string &text) {
    void *cd = m.open_attr(0, nullptr);
    bytes out(4 * text.size());
    const char *in = text.data();
    char *o = reinterpret_cast<char *>(out.data());
    size_t left = text.size(), room = out.size();
    size_t r = m.iconv(cd, &in, &left, &o, &room);
    m.close(cd);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(left, 0u);
    out.resize(out.size() - room);
    return out;
}

TEST(BlockPositions, EveryMappedPairInEverySlotAndOffset) {
    ICV_SKIP_WITHOUT_CPU_LEVEL(cpu_levels_of_list(ICV_MODULE_KERNEL_LEVELS));
    const std::vector<uint32_t> &pairs = expected_mapped_pairs();
    ASSERT_EQ(pairs.size(), 8414u);
    const module_api shipped = module_api::load(ICV_MODULE_PATH),
                     generic = module_api::load(ICV_GENERIC_MODULE_PATH);
    for (const layout &l : LAYOUTS) {
        for (int shift = 0; shift < l.shifts; ++shift) {
            std::string text;
            bytes expected;
            std::vector<uint32_t> sequence(shift, 0xB0A1);
            sequence.insert(sequence.end(), pairs.begin(), pairs.end());
            size_t next = 0;
            while (next < sequence.size()) {
                add_ascii(text, expected, l.before);
                for (int k = 0; k < l.pairs && next < sequence.size(); ++k)
                    add_pair(text, expected, sequence[next++]);
                add_ascii(text, expected, l.after);
            }
            for (int k = 0; k < 16; ++k)
                add_pair(text, expected, 0xB0A1);
            SCOPED_TRACE(std::string(l.what) + ", shift " + std::to_string(shift));
            EXPECT_TRUE(same_bytes(convert(shipped, text), expected));
            EXPECT_TRUE(same_bytes(convert(generic, text), expected));
        }
    }
}

} // namespace
