// The module as shipped, with its specialised loop, and the build forced
// onto the engine's generic loop must agree on everything a caller sees:
// results, errno, where both pointers stop, and every byte written.  The
// specialised loop runs at the CPU level ICV_CPU_LEVEL names (the suite is
// registered once per level), or at the best this machine has.

#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "module_api.h"

namespace {

// Whether this machine can run the level the environment asks for; the
// module would quietly run a lower one.
bool forced_level_runs_here() {
    const char *level = getenv("ICV_CPU_LEVEL");
    if (level == nullptr || strcmp(level, "sse2") == 0)
        return true;
    bool v3 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
    if (strcmp(level, "x86-64-v3") == 0)
        return v3;
    return v3 && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2");
}

class Instances : public ::testing::Test {
protected:
    void SetUp() override {
        if (!forced_level_runs_here())
            GTEST_SKIP() << "this CPU lacks " << getenv("ICV_CPU_LEVEL");
    }
};

// Random EUC-KR-ish text: mostly valid characters, runs of ASCII long
// enough for the wide path, and some bad, truncated and unmapped bytes.
std::string random_text(std::mt19937 &rng) {
    std::string s;
    int n = (int)(rng() % 200);
    for (int i = 0; i < n; ++i) {
        switch (rng() % 9) {
        case 0:
            s += std::string(rng() % 40, (char)('a' + rng() % 26));
            break;
        case 1:
        case 2:
        case 3:
            s += (char)(0xB0 + rng() % 25);
            s += (char)(0xA1 + rng() % 94);
            break;
        case 4:
            s += (char)(0xA1 + rng() % 94);
            s += (char)(0xA1 + rng() % 94);
            break;
        case 5:
            s += (char)(rng() % 256);
            break;
        case 6:
            s += '\0';
            break;
        case 7:
            s += (char)(0xC9 + (rng() % 2) * 0x35);
            s += (char)(0xA1 + rng() % 94);
            break;
        default:
            s += "IL--B0";
            break;
        }
    }
    return s;
}

struct trace {
    std::vector<size_t> results, consumed, written;
    std::vector<int> errnos;
    std::string output;
    bool operator==(const trace &) const = default;
};

// Converts `text` in calls with the given limits on input and output per
// call, as a streaming caller would, and records every call.  The output
// buffer begins `offset` bytes past a 64-byte boundary.
trace run(const module_api &m, uint32_t flags, const std::string &text, size_t in_step,
          size_t out_step, size_t offset = 0) {
    trace t;
    void *cd = m.open_attr((int)flags, nullptr);
    size_t pos = 0;
    std::vector<char> buffer(out_step + 192);
    char *out = buffer.data() + (-(uintptr_t)buffer.data() % 64) + offset;
    for (int calls = 0; calls < 10000 && pos < text.size(); ++calls) {
        const char *in = text.data() + pos;
        size_t chunk = std::min(in_step, text.size() - pos), left = chunk;
        char *o = out;
        size_t room = out_step;
        errno = 0;
        size_t r = m.iconv(cd, &in, &left, &o, &room);
        t.results.push_back(r);
        t.errnos.push_back(errno);
        t.consumed.push_back(chunk - left);
        t.written.push_back(out_step - room);
        t.output.append(out, out_step - room);
        pos += chunk - left;
        if (r == (size_t)-1 && errno == EILSEQ)
            pos += 1; // skip a byte and carry on, to reach more of the text
        else if (r == (size_t)-1 && errno == EINVAL && chunk - left == 0 && pos + chunk >= text.size())
            break;
        else if (r == (size_t)-1 && errno == EINVAL && chunk - left == 0)
            in_step += 1;
    }
    char *o = out;
    size_t room = out_step;
    t.results.push_back(m.iconv(cd, nullptr, nullptr, &o, &room));
    t.output.append(out, out_step - room);
    m.close(cd);
    return t;
}

TEST_F(Instances, AgreeOnRandomInputFlagsAndRoom) {
    module_api fast = module_api::load(ICV_MODULE_PATH),
               generic = module_api::load(ICV_GENERIC_MODULE_PATH);
    const uint32_t flag_sets[] = {0, ICVF_DROP_ILLEGAL, ICVF_SUBST_ILLEGAL, ICVF_HEX_ILLEGAL,
                                  ICVF_UNHEX_ILLEGAL, ICVF_SUBST_ILLEGAL | ICVF_UNHEX_ILLEGAL};
    const size_t steps[] = {1, 3, 7, 64, 4096};
    std::mt19937 rng(99);
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        std::string text = random_text(rng);
        uint32_t flags = flag_sets[rng() % 6];
        size_t in_step = steps[rng() % 5], out_step = 4 * steps[rng() % 5] + rng() % 4;
        ASSERT_EQ(run(fast, flags, text, in_step, out_step),
                  run(generic, flags, text, in_step, out_step))
            << "round " << round << " flags " << flags;
        ++compared;
    }
    EXPECT_EQ(compared, 300);
}

TEST_F(Instances, AgreeOnOneShotConversions) {
    module_api fast = module_api::load(ICV_MODULE_PATH),
               generic = module_api::load(ICV_GENERIC_MODULE_PATH);
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        std::string text = random_text(rng);
        int flags = (int)(rng() % 4);
        size_t room = rng() % (4 * text.size() + 8);
        std::string a(room, '\x5A'), b(room, '\x5A');
        size_t in_a = text.size(), in_b = text.size(), out_a = room, out_b = room;
        errno = 0;
        size_t ra = fast.iconvstr(text.data(), &in_a, a.data(), &out_a, flags);
        int ea = errno;
        errno = 0;
        size_t rb = generic.iconvstr(text.data(), &in_b, b.data(), &out_b, flags);
        ASSERT_EQ(ra, rb);
        ASSERT_EQ(ea, errno);
        ASSERT_EQ(in_a, in_b);
        ASSERT_EQ(out_a, out_b);
        ASSERT_EQ(a, b);
    }
}

std::string read_corpus() {
    std::ifstream f(ICV_TEST_CORPUS, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Text that reaches every path of the bulk kernels: pieces of the mixed
// corpus, runs of ASCII and of pairs longer than a vector block, and faults
// planted anywhere: bytes no character has, a lead byte before ASCII, pairs
// without a value, the user-defined rows, NULs, and a lead byte last.
std::string planted_text(std::mt19937 &rng, const std::string &corpus) {
    std::string s;
    int pieces = 1 + (int)(rng() % 6);
    for (int i = 0; i < pieces; ++i) {
        switch (rng() % 4) {
        case 0:
        case 1: {
            size_t len = 1 + rng() % 3000, at = rng() % (corpus.size() - len);
            s += corpus.substr(at, len); // may begin or end inside a pair
            break;
        }
        case 2:
            s += std::string(1 + rng() % 300, (char)('a' + rng() % 26));
            break;
        default:
            for (int n = 1 + (int)(rng() % 150); n > 0; --n) {
                s += (char)(0xB0 + rng() % 25);
                s += (char)(0xA1 + rng() % 94);
            }
            break;
        }
        for (int faults = (int)(rng() % 4); faults > 0 && !s.empty(); --faults) {
            static const char *const planted[] = {"\x80", "\xFF", "\xA0", "\xB0\x41", "\xAD\xA1",
                                                  "\xA2\xE8", "\xC9\xA1", "\xFE\xFE", "\0",
                                                  "\xB0\xA0", "\xA1\xFF"};
            const char *f = planted[rng() % std::size(planted)];
            s.insert(rng() % s.size(), f, *f ? strlen(f) : 1);
        }
    }
    if (rng() % 8 == 0)
        s += (char)(0xB0 + rng() % 25);
    return s;
}

TEST_F(Instances, AgreeOnLongTextsInEveryCallAndRoomSize) {
    module_api fast = module_api::load(ICV_MODULE_PATH),
               generic = module_api::load(ICV_GENERIC_MODULE_PATH);
    std::string corpus = read_corpus();
    ASSERT_GT(corpus.size(), 100000u);
    const uint32_t flag_sets[] = {0, ICVF_DROP_ILLEGAL, ICVF_SUBST_ILLEGAL, ICVF_HEX_ILLEGAL};
    const size_t in_steps[] = {1, 2, 63, 64, 65, 100, 129, 1000, 4096, 1 << 20};
    const size_t rooms[] = {4, 7, 30, 64, 129, 255, 256, 257, 1024, 4096, 1 << 22};
    std::mt19937 rng(2024);
    for (int round = 0; round < 1500; ++round) {
        std::string text = planted_text(rng, corpus);
        uint32_t flags = flag_sets[rng() % 4];
        size_t in_step = in_steps[rng() % 10], room = rooms[rng() % 11];
        ASSERT_EQ(run(fast, flags, text, in_step, room), run(generic, flags, text, in_step, room))
            << "round " << round << " flags " << flags << " in " << in_step << " room " << room;
    }
}

// Whole corpora in large calls, where spans reach their full length.
TEST_F(Instances, AgreeOnWholeCorpora) {
    module_api fast = module_api::load(ICV_MODULE_PATH),
               generic = module_api::load(ICV_GENERIC_MODULE_PATH);
    std::string dir = ICV_TEST_CORPUS;
    dir.erase(dir.rfind('/') + 1);
    std::string all;
    for (const char *name : {"mixed", "hangul", "ascii", "damaged"}) {
        std::ifstream f(dir + name + ".euckr", std::ios::binary);
        std::string text(std::istreambuf_iterator<char>(f), {});
        ASSERT_GT(text.size(), 100000u) << name;
        for (uint32_t flags : {0u, ICVF_HEX_ILLEGAL})
            for (size_t in_step : {(size_t)65536, text.size()})
                for (size_t room : {(size_t)100003, 8 * text.size()})
                    ASSERT_EQ(run(fast, flags, text, in_step, room),
                              run(generic, flags, text, in_step, room))
                        << name << " flags " << flags << " in " << in_step << " room " << room;
        all += text;
    }
    // Large enough for the output to go round the caches, at every
    // alignment of the output.
    for (size_t offset : {0, 1, 4, 36})
        ASSERT_EQ(run(fast, ICVF_HEX_ILLEGAL, all, all.size(), 8 * all.size(), offset),
                  run(generic, ICVF_HEX_ILLEGAL, all, all.size(), 8 * all.size(), offset))
            << "offset " << offset;
}

TEST_F(Instances, AgreeOnOneShotConversionsOfLongTexts) {
    module_api fast = module_api::load(ICV_MODULE_PATH),
               generic = module_api::load(ICV_GENERIC_MODULE_PATH);
    std::string corpus = read_corpus();
    std::mt19937 rng(77);
    for (int round = 0; round < 300; ++round) {
        std::string text = planted_text(rng, corpus);
        int flags = (int)(rng() % 4);
        size_t room = rng() % 2 ? 4 * text.size() : rng() % (4 * text.size() + 8);
        std::string a(room, '\x5A'), b(room, '\x5A');
        size_t in_a = text.size(), in_b = text.size(), out_a = room, out_b = room;
        errno = 0;
        size_t ra = fast.iconvstr(text.data(), &in_a, a.data(), &out_a, flags);
        int ea = errno;
        errno = 0;
        size_t rb = generic.iconvstr(text.data(), &in_b, b.data(), &out_b, flags);
        ASSERT_EQ(ra, rb) << "round " << round;
        ASSERT_EQ(ea, errno) << "round " << round;
        ASSERT_EQ(in_a, in_b) << "round " << round;
        ASSERT_EQ(out_a, out_b) << "round " << round;
        ASSERT_EQ(a, b) << "round " << round;
    }
}

} // namespace
