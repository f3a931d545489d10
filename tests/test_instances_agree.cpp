// A module as shipped, with its specialised loop if it has one, and its twin
// forced onto the engine's generic loop must agree on everything a caller
// sees: results, errno, where both pointers stop, every byte written, and
// no byte past the room of a call.
// Run for every registered module over random texts made of its fixtures,
// slices of its corpus (long runs of plain text for a bulk path) and bad
// bytes; and, for a module with a loop of its own, over texts made of its
// fixtures' runs, which reach every path of a bulk step: long runs, blocks
// of one kind, and a change of kind or an odd piece at every offset, and
// over long texts of its corpora, whole corpora and every size of call and
// room.  EUC-KR%UCS-4BE, whose specialised loop reads whole blocks, is
// besides run over texts built for those blocks, and both its builds must
// agree with the reference model.  A loop with kernels per CPU level runs
// at the best this machine has, or the lower one ICV_CPU_LEVEL names (the
// build registers these tests again at each lower level, for the modules
// whose kernel that level changes); a test of a kernel at a level this CPU
// lacks is skipped.

#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "model_api.h"
#include "module_registry.h"

namespace {

std::string random_text(std::mt19937 &rng, const registered_module &m, const std::string &corpus) {
    const std::vector<std::string> &fixtures = fixtures_of(m).texts;
    std::string s;
    int n = (int)(rng() % 40);
    for (int i = 0; i < n; ++i) {
        switch (rng() % 8) {
        case 0:
        case 1:
        case 2:
            if (!corpus.empty()) {
                size_t len = rng() % 200, at = rng() % corpus.size();
                s += corpus.substr(at, len); // may begin or end inside a character
                break;
            }
            [[fallthrough]];
        case 3: {
            const std::string &f = fixtures[rng() % fixtures.size()];
            s += f;
            break;
        }
        case 4: {
            const std::string &f = fixtures[rng() % fixtures.size()];
            size_t at = f.empty() ? 0 : rng() % f.size();
            s += f.substr(at, rng() % 12);
            break;
        }
        case 5:
            s += (char)(0x80 + rng() % 0x80);
            s += (char)(0x80 + rng() % 0x80);
            break;
        case 6:
            s += (char)(rng() % 256);
            break;
        default:
            s += '\0';
            break;
        }
    }
    return s;
}

void add_mapped_pairs(std::string &s, std::mt19937 &rng, int count) {
    const uint16_t *pairs;
    size_t n = ref_mapped_pairs(&pairs), at = rng() % n;
    for (int k = 0; k < count; ++k) {
        uint16_t code = pairs[(at + (size_t)k) % n];
        s += (char)(code >> 8);
        s += (char)code;
    }
}

// Random EUC-KR-ish text: mostly valid characters, runs of ASCII long
// enough for the wide path, runs of pairs from anywhere in the table long
// enough for the all-pair blocks, blocks that change kind every few bytes,
// and some bad, truncated and unmapped bytes.
std::string euckr_random_text(std::mt19937 &rng) {
    std::string s;
    int n = (int)(rng() % 200);
    for (int i = 0; i < n; ++i) {
        switch (rng() % 12) {
        case 9:
            add_mapped_pairs(s, rng, 17 + (int)(rng() % 40));
            break;
        case 10:
            s += std::string(32 * (1 + rng() % 3), (char)('a' + rng() % 26));
            break;
        case 11:
            for (int k = 0, ascii = (int)(rng() % 4), pairs = 1 + (int)(rng() % 4); k < 8; ++k) {
                s += std::string((size_t)ascii, 'q');
                add_mapped_pairs(s, rng, pairs);
            }
            break;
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
    // Calls that wrote past the room they were given.
    size_t overruns = 0;
    bool operator==(const trace &) const = default;
};

constexpr char UNWRITTEN = '\xA5';

// Whether the bytes past the room of a call are still as they were.
bool untouched(const std::vector<char> &buffer, const char *past_room) {
    return std::all_of(past_room, buffer.data() + buffer.size(),
                       [](char b) { return b == UNWRITTEN; });
}

// Converts `text` in calls with the given limits on input and output per
// call, as a streaming caller would, and records every call.  The output
// buffer begins `offset` bytes past a 64-byte boundary.
trace run(const module_api &m, uint32_t flags, const std::string &text, size_t in_step,
          size_t out_step, size_t offset = 0) {
    trace t;
    void *cd = m.open_attr((int)flags, nullptr);
    size_t pos = 0;
    std::vector<char> buffer(out_step + 192, UNWRITTEN);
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
        if (!untouched(buffer, out + out_step)) {
            ++t.overruns;
            std::fill(out + out_step, buffer.data() + buffer.size(), UNWRITTEN);
        }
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

class Instances : public ::testing::TestWithParam<module_build> {
protected:
    const registered_module &mod = *GetParam().module;
    module_api fast = module_api::load(mod.path.c_str());
    module_api generic = module_api::load(mod.generic_path.c_str());
    std::string corpus = corpus_of(mod);
    // The module with a loop of its own gets the long run.
    int rounds = mod.has_loop ? 300 : 100;
    void SetUp() override { ICV_SKIP_WITHOUT_CPU_LEVEL(mod.kernel_level_bits); }
};

TEST_P(Instances, AgreeOnRandomInputFlagsAndRoom) {
    const uint32_t flag_sets[] = {0, ICVF_DROP_ILLEGAL, ICVF_SUBST_ILLEGAL, ICVF_HEX_ILLEGAL,
                                  ICVF_UNHEX_ILLEGAL, ICVF_SUBST_ILLEGAL | ICVF_UNHEX_ILLEGAL,
                                  ICVF_HEX_NONID | ICVF_UNHEX_NONID, ICVF_DROP_NONID};
    const size_t steps[] = {1, 3, 7, 64, 4096};
    std::mt19937 rng(99);
    for (int round = 0; round < rounds; ++round) {
        std::string text = random_text(rng, mod, corpus);
        uint32_t flags = flag_sets[rng() % 8];
        size_t in_step = steps[rng() % 5], out_step = 4 * steps[rng() % 5] + rng() % 4;
        ASSERT_EQ(run(fast, flags, text, in_step, out_step),
                  run(generic, flags, text, in_step, out_step))
            << "round " << round << " flags " << flags;
    }
}

TEST_P(Instances, AgreeOnOneShotConversions) {
    std::mt19937 rng(5);
    for (int round = 0; round < rounds; ++round) {
        std::string text = random_text(rng, mod, corpus);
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

std::string repeat(const std::vector<std::string> &run, size_t chars) {
    std::string s;
    for (size_t i = 0; i < chars; ++i)
        s += run[i % run.size()];
    return s;
}

// Offsets enough to cover a block of 64 bytes, of one-byte characters, and
// the characters that straddle its end.
constexpr size_t SPAN = 72;

std::vector<std::string> run_texts(const module_fixtures &fx) {
    std::vector<std::string> odd = fx.texts;
    for (const char *bytes : {"\x80", "\xFF", "\xC3", "\xB0"})
        odd.push_back(bytes);
    odd.push_back(std::string(1, '\0'));
    std::vector<std::string> texts;
    for (const auto &a : fx.runs) {
        texts.push_back(repeat(a, 5000));
        for (size_t k = 0; k <= SPAN; ++k) {
            for (const auto &b : fx.runs)
                texts.push_back(repeat(a, k) + repeat(b, SPAN + k % 5) + repeat(a, SPAN));
            for (const std::string &piece : odd)
                texts.push_back(repeat(a, k) + piece + repeat(a, SPAN));
        }
    }
    return texts;
}

// The modules with a loop of their own.
class Loops : public Instances {};

std::vector<module_build> modules_with_loops() {
    std::vector<module_build> list;
    for (const module_build &b : module_list())
        if (b.module->has_loop)
            list.push_back(b);
    return list;
}

TEST_P(Loops, AgreeOnRunsOfEveryKindBrokenAtEveryOffset) {
    const module_fixtures &fx = fixtures_of(mod);
    ASSERT_FALSE(fx.runs.empty()) << "the fixtures of " << mod.name << " name no RUNS";
    // The flag sets that keep a call on the specialised loop.
    const uint32_t flag_sets[] = {0, ICVF_DROP_ILLEGAL, ICVF_SUBST_ILLEGAL, ICVF_HEX_ILLEGAL,
                                  ICVF_HEX_NONID | ICVF_HEX_ILLEGAL, ICVF_DROP_NONID};
    std::mt19937 rng(14);
    size_t n = 0;
    for (const std::string &text : run_texts(fx)) {
        uint32_t flags = flag_sets[n++ % 6];
        // Whole, and in small steps with little room.
        ASSERT_EQ(run(fast, flags, text, 1 << 20, 8 * text.size() + 64),
                  run(generic, flags, text, 1 << 20, 8 * text.size() + 64))
            << "text " << n << " flags " << flags;
        size_t in_step = 1 + rng() % 200, out_step = fx.largest_unit + rng() % 150;
        ASSERT_EQ(run(fast, flags, text, in_step, out_step),
                  run(generic, flags, text, in_step, out_step))
            << "text " << n << " flags " << flags << " steps " << in_step << " " << out_step;
        // One shot, into room that may end anywhere.
        size_t room = rng() % (2 * text.size() + 8);
        std::string a(room, '\x5A'), b(room, '\x5A');
        size_t in_a = text.size(), in_b = text.size(), out_a = room, out_b = room;
        errno = 0;
        size_t ra = fast.iconvstr(text.data(), &in_a, a.data(), &out_a, (int)(n % 4));
        int ea = errno;
        errno = 0;
        size_t rb = generic.iconvstr(text.data(), &in_b, b.data(), &out_b, (int)(n % 4));
        ASSERT_EQ(ra, rb) << "text " << n;
        ASSERT_EQ(ea, errno) << "text " << n;
        ASSERT_EQ(in_a, in_b) << "text " << n;
        ASSERT_EQ(out_a, out_b) << "text " << n;
        ASSERT_EQ(a, b) << "text " << n;
    }
}

// A text whose kind of character changes every few characters, and now
// and then after a longer run, converted with the room of every call of
// every size up to several blocks of the widest bulk step (a step that
// writes a whole block or none, and wants room for its widest output, must
// hand the turn the same place, shift and room at each), streaming and in
// one shot.
TEST_P(Loops, AgreeOnTextsChangingKindWithEveryRoom) {
    const module_fixtures &fx = fixtures_of(mod);
    std::mt19937 rng(3);
    std::string text;
    for (int i = 0; text.size() < 1500; ++i) {
        const std::vector<std::string> &kind = fx.runs[rng() % fx.runs.size()];
        size_t at = rng() % kind.size(), chars = 1 + rng() % (i % 4 == 0 ? 40 : 4);
        for (size_t k = 0; k < chars; ++k)
            text += kind[(at + k) % kind.size()];
    }
    for (size_t room = fx.largest_unit; room <= 400; ++room) {
        ASSERT_EQ(run(fast, 0, text, 1 << 20, room), run(generic, 0, text, 1 << 20, room))
            << "room " << room;
        size_t in_step = 50 + room % 37;
        ASSERT_EQ(run(fast, ICVF_HEX_ILLEGAL, text, in_step, room),
                  run(generic, ICVF_HEX_ILLEGAL, text, in_step, room))
            << "room " << room << " in " << in_step;
    }
    for (size_t room = 0; room <= 400; ++room) {
        std::string a(room, '\x5A'), b(room, '\x5A');
        size_t in_a = text.size(), in_b = text.size(), out_a = room, out_b = room;
        errno = 0;
        size_t ra = fast.iconvstr(text.data(), &in_a, a.data(), &out_a, (int)(room % 4));
        int ea = errno;
        errno = 0;
        size_t rb = generic.iconvstr(text.data(), &in_b, b.data(), &out_b, (int)(room % 4));
        ASSERT_EQ(ra, rb) << "room " << room;
        ASSERT_EQ(ea, errno) << "room " << room;
        ASSERT_EQ(in_a, in_b) << "room " << room;
        ASSERT_EQ(out_a, out_b) << "room " << room;
        ASSERT_EQ(a, b) << "room " << room;
    }
}

// The pieces of the fixtures a bulk step must stop before: every piece of
// one to four bytes of a fixture text holding a byte from 0x80 or below
// 0x20 (the fixtures hold each encoding's illegal, cut and unmapped
// sequences, NUL and the controls among them).
std::vector<std::string> fault_pieces(const module_fixtures &fx) {
    std::vector<std::string> pieces;
    for (const std::string &t : fx.texts)
        for (size_t at = 0; at < t.size(); ++at)
            for (size_t len = 1; len <= 4 && at + len <= t.size(); ++len) {
                std::string p = t.substr(at, len);
                bool odd = false;
                for (unsigned char b : p)
                    odd |= b >= 0x80 || b < 0x20;
                if (odd)
                    pieces.push_back(p);
            }
    std::sort(pieces.begin(), pieces.end());
    pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
    return pieces;
}

// A fault at every offset of a run up to two and a half blocks of 64
// bytes and more (every character of the run before it), and the output
// ending at it, just before it and anywhere near: the blocks of the bulk
// steps that check a whole block before writing it must hand the turn the
// same place, the same room and the same state as the generic loop, in a
// streaming call, in one call and in a one-shot conversion.
TEST_P(Loops, AgreeWithAFaultAtEveryOffsetAndTheRoomEndingNearIt) {
    const module_fixtures &fx = fixtures_of(mod);
    const std::vector<std::string> pieces = fault_pieces(fx);
    ASSERT_FALSE(pieces.empty());
    const uint32_t flag_sets[] = {0, ICVF_DROP_ILLEGAL, ICVF_HEX_ILLEGAL, ICVF_SUBST_ILLEGAL};
    std::mt19937 rng(31);
    size_t n = 0;
    for (const auto &kind : fx.runs) {
        size_t chars = 0;
        for (size_t bytes = 0; bytes < 200; bytes += kind[chars++ % kind.size()].size()) {
            std::string text =
                repeat(kind, chars) + pieces[rng() % pieces.size()] + repeat(kind, 80);
            uint32_t flags = flag_sets[n++ % 4];
            trace whole = run(generic, flags, text, 1 << 20, 8 * text.size() + 64);
            ASSERT_EQ(run(fast, flags, text, 1 << 20, 8 * text.size() + 64), whole)
                << "text " << n << " flags " << flags;
            // The room of each call ending within a few bytes of the fault's
            // output, or of the whole output.
            size_t out_before = 0;
            for (size_t k = 0; k < chars; ++k)
                out_before += fx.largest_unit; // at most; the exact end is near
            for (size_t room : {whole.output.size() - std::min(whole.output.size(), rng() % 9),
                                (size_t)(rng() % (out_before + 8) + 1)}) {
                room = std::max<size_t>(room, fx.largest_unit);
                ASSERT_EQ(run(fast, flags, text, 1 << 20, room),
                          run(generic, flags, text, 1 << 20, room))
                    << "text " << n << " flags " << flags << " room " << room;
                std::string a(room, '\x5A'), b(room, '\x5A');
                size_t in_a = text.size(), in_b = text.size(), out_a = room, out_b = room;
                errno = 0;
                size_t ra = fast.iconvstr(text.data(), &in_a, a.data(), &out_a, (int)(n % 4));
                int ea = errno;
                errno = 0;
                size_t rb = generic.iconvstr(text.data(), &in_b, b.data(), &out_b, (int)(n % 4));
                ASSERT_EQ(ra, rb) << "text " << n << " room " << room;
                ASSERT_EQ(ea, errno) << "text " << n << " room " << room;
                ASSERT_EQ(in_a, in_b) << "text " << n << " room " << room;
                ASSERT_EQ(out_a, out_b) << "text " << n << " room " << room;
                ASSERT_EQ(a, b) << "text " << n << " room " << room;
            }
        }
    }
}

// The sequences a UTF-8 reader's vector check must tell apart, each at
// every offset of three blocks of 64 bytes of each kind of run: every class
// of ill-formed sequence (its maximal subparts are the turn's), cut ones,
// and the well-formed characters at the edges of each class.
class Utf8Loops : public Instances {};

TEST_P(Utf8Loops, AgreeOnEveryClassOfSequenceAtEveryOffset) {
    static const char *const sequences[] = {
        "\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xC2", "\xC2\xC2\x80", "\xDF\xBF",
        "\xC2\x80", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xE0\xA0\x80", "\xE4\xB8",
        "\xEC\x9F\xBF", "\xED\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xEE\x80\x80",
        "\xEF\xBF\xBF", "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF", "\xF0\x90\x80\x80",
        "\xF0\x9F\x98", "\xF1\x80\x80\x80", "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80", "\xF7\xBF\xBF\xBF", "\xF8\x88\x80\x80\x80", "\xFE", "\xFF",
        "\xE4\xB8\xAD\x80", "\xF0\x9F\x98\x80\x80"};
    const module_fixtures &fx = fixtures_of(mod);
    const uint32_t flag_sets[] = {0, ICVF_SUBST_ILLEGAL, ICVF_HEX_ILLEGAL};
    size_t n = 0;
    for (size_t r : {0, 1, 7, 8}) {
        ASSERT_LT(r, fx.runs.size());
        const std::vector<std::string> &kind = fx.runs[r];
        size_t chars = 0;
        for (size_t bytes = 0; bytes < 3 * 64 + 8; bytes += kind[chars++ % kind.size()].size())
            for (const char *seq : sequences) {
                std::string text = repeat(kind, chars) + seq + repeat(kind, 70);
                uint32_t flags = flag_sets[n++ % 3];
                ASSERT_EQ(run(fast, flags, text, 1 << 20, 8 * text.size() + 64),
                          run(generic, flags, text, 1 << 20, 8 * text.size() + 64))
                    << "run " << r << ", " << chars << " characters, then " << seq;
                size_t room = 4 * text.size() - n % 64;
                std::string a(room, '\x5A'), b(room, '\x5A');
                size_t in_a = text.size(), in_b = text.size(), out_a = room, out_b = room;
                errno = 0;
                size_t ra = fast.iconvstr(text.data(), &in_a, a.data(), &out_a, (int)(n % 4));
                int ea = errno;
                errno = 0;
                size_t rb = generic.iconvstr(text.data(), &in_b, b.data(), &out_b, (int)(n % 4));
                ASSERT_EQ(ra, rb) << "run " << r << ", " << chars << " characters, then " << seq;
                ASSERT_EQ(ea, errno);
                ASSERT_EQ(in_a, in_b);
                ASSERT_EQ(out_a, out_b);
                ASSERT_EQ(a, b);
            }
    }
}

// A fault planted into a text: a bad byte, a NUL, or a piece of a fixture
// (the fixtures hold each encoding's own illegal, truncated and unmapped
// sequences).
std::string planted_fault(std::mt19937 &rng, const registered_module &m) {
    static const char *const bytes[] = {"\x80", "\xFF", "\xA0", "\x0E", "\x1B"};
    const std::vector<std::string> &fixtures = fixtures_of(m).texts;
    switch (rng() % 4) {
    case 0:
        return bytes[rng() % std::size(bytes)];
    case 1:
        return std::string(1, '\0');
    default: {
        const std::string &f = fixtures[rng() % fixtures.size()];
        size_t at = f.empty() ? 0 : rng() % f.size();
        return f.substr(at, 1 + rng() % 6);
    }
    }
}

// The texts a bulk step meets in the long: pieces of the corpus and of the
// texts of Hangul only and ASCII only, longer than any vector block, with
// faults planted anywhere and pieces that begin or end inside a character.
struct long_texts {
    std::string corpora[3];

    explicit long_texts(const registered_module &m)
        : corpora{corpus_of(m), corpus_of(m, "hangul"), corpus_of(m, "ascii")} {}

    std::string make(std::mt19937 &rng, const registered_module &m) const {
        std::string s;
        int pieces = 1 + (int)(rng() % 6);
        for (int i = 0; i < pieces; ++i) {
            const std::string &c = corpora[rng() % 3];
            size_t len = 1 + rng() % 3000, at = rng() % (c.size() - len);
            s += c.substr(at, len);
            for (int faults = (int)(rng() % 4); faults > 0; --faults)
                s.insert(rng() % s.size(), planted_fault(rng, m));
        }
        return s;
    }
};

TEST_P(Loops, AgreeOnLongTextsInEveryCallAndRoomSize) {
    long_texts texts(mod);
    for (const std::string &c : texts.corpora)
        ASSERT_GT(c.size(), 100000u);
    const uint32_t flag_sets[] = {0, ICVF_DROP_ILLEGAL, ICVF_SUBST_ILLEGAL, ICVF_HEX_ILLEGAL};
    const size_t in_steps[] = {1, 2, 63, 64, 65, 100, 129, 1000, 4096, 1 << 20};
    const size_t rooms[] = {4, 7, 30, 64, 129, 255, 256, 257, 1024, 4096, 1 << 22};
    std::mt19937 rng(2024);
    // A module whose units of code all came with an earlier module (its
    // halves) differs from those only in its tables, which fewer rounds show.
    const int rounds = brings_code_of_its_own(mod) ? 1500 : 300;
    for (int round = 0; round < rounds; ++round) {
        std::string text = texts.make(rng, mod);
        uint32_t flags = flag_sets[rng() % 4];
        size_t in_step = in_steps[rng() % 10], room = rooms[rng() % 11];
        ASSERT_EQ(run(fast, flags, text, in_step, room), run(generic, flags, text, in_step, room))
            << "round " << round << " flags " << flags << " in " << in_step << " room " << room;
    }
}

// Whole corpora in large calls, where spans reach their full length.
TEST_P(Loops, AgreeOnWholeCorpora) {
    long_texts texts(mod);
    // The corpus damaged: about three faults a KiB.
    std::mt19937 rng(7);
    std::string damaged;
    for (size_t at = 0; at < texts.corpora[0].size(); at += 330) {
        damaged += texts.corpora[0].substr(at, 330);
        damaged += planted_fault(rng, mod);
    }
    std::string all;
    const std::string *const whole[] = {&texts.corpora[0], &texts.corpora[1], &texts.corpora[2],
                                        &damaged};
    for (const std::string *text : whole) {
        ASSERT_GT(text->size(), 100000u);
        size_t room = 8 * text->size();
        for (uint32_t flags : {0u, ICVF_HEX_ILLEGAL})
            for (size_t in_step : {(size_t)65536, text->size()})
                for (size_t out_step : {(size_t)100003, room})
                    ASSERT_EQ(run(fast, flags, *text, in_step, out_step),
                              run(generic, flags, *text, in_step, out_step))
                        << "text of " << text->size() << " bytes, flags " << flags << " in "
                        << in_step << " room " << out_step;
        all += *text;
    }
    // Large enough for the output to go round the caches, at every
    // alignment of the output.
    for (size_t offset : {0, 1, 4, 36})
        ASSERT_EQ(run(fast, ICVF_HEX_ILLEGAL, all, all.size(), 8 * all.size(), offset),
                  run(generic, ICVF_HEX_ILLEGAL, all, all.size(), 8 * all.size(), offset))
            << "offset " << offset;
}

TEST_P(Loops, AgreeOnOneShotConversionsOfLongTexts) {
    long_texts texts(mod);
    std::mt19937 rng(77);
    for (int round = 0; round < 300; ++round) {
        std::string text = texts.make(rng, mod);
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

// At a forced CPU level, no module may need it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Instances);
INSTANTIATE_TEST_SUITE_P(Modules, Instances, ::testing::ValuesIn(module_list()),
                         build_test_name);

// The reference is another build, on the engine's generic loop: no code of
// it chooses a kernel by the CPU (KernelLevels below reads the same mark),
// so a comparison with it is no comparison of the loop with itself.
TEST_P(Loops, ComparesWithABuildOnTheGenericLoop) {
    ASSERT_NE(mod.generic_path, mod.path);
    std::ifstream f(mod.generic_path, std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(f)), {});
    ASSERT_FALSE(image.empty()) << mod.generic_path;
    EXPECT_EQ(image.find("ICV_CPU_LEVEL"), std::string::npos)
        << mod.generic_path << " chooses a kernel by the CPU: it is no build on the generic loop";
}

// At a forced CPU level, no module may need it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Loops);
INSTANTIATE_TEST_SUITE_P(Modules, Loops, ::testing::ValuesIn(modules_with_loops()),
                         build_test_name);

std::vector<module_build> utf8_modules_with_loops() {
    std::vector<module_build> list;
    for (const module_build &b : modules_with_loops())
        if (b.module->name.rfind("UTF-8%", 0) == 0)
            list.push_back(b);
    return list;
}

// At a forced CPU level, no module may need it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Utf8Loops);
INSTANTIATE_TEST_SUITE_P(Modules, Utf8Loops, ::testing::ValuesIn(utf8_modules_with_loops()),
                         build_test_name);

// The levels at which the harnesses run a module again come from what its
// registration declares (KERNEL_LEVELS): a loop that chooses a kernel by
// the CPU reads ICV_CPU_LEVEL, whose name it then holds, and must declare
// its levels, or a kernel below the machine's best would go untested.
class KernelLevels : public ::testing::TestWithParam<module_build> {};

TEST_P(KernelLevels, DeclaredExactlyWhereTheLoopChoosesByTheCpu) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "kernels per CPU level are built on x86-64 only";
#endif
    const registered_module &m = *GetParam().module;
    std::ifstream f(m.path, std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(f)), {});
    ASSERT_FALSE(image.empty()) << m.path;
    bool reads_the_level = image.find("ICV_CPU_LEVEL") != std::string::npos;
    EXPECT_EQ(reads_the_level, !m.kernel_levels.empty())
        << m.name << (reads_the_level ? " chooses a kernel by the CPU but declares no KERNEL_LEVELS"
                                      : " declares KERNEL_LEVELS but its loop chooses none");
}

INSTANTIATE_TEST_SUITE_P(Modules, KernelLevels, ::testing::ValuesIn(module_list()),
                         build_test_name);

// The runs at the lower CPU levels leave a module out only where others
// already run its code there: at each level, every unit of code of every
// module the level changes (a kernel at that level; at the baseline, any
// kernel) belongs to a module that runs there, and each module that runs
// there brings a unit no module before it brought.
TEST(LevelRuns, EveryUnitOfCodeRunsOnceAtEachLevelThatChangesIt) {
    for (int below = 0; below < CPU_LEVEL_BEST; ++below) {
        const std::string level = CPU_LEVEL_NAMES[below];
        std::vector<std::string> covered;
        for (const registered_module &m : registered_modules()) {
            bool runs = std::find(m.lower_level_runs.begin(), m.lower_level_runs.end(), level) !=
                        m.lower_level_runs.end();
            if (!runs)
                continue;
            bool brings = false;
            for (const std::string &unit : m.level_code)
                if (std::find(covered.begin(), covered.end(), unit) == covered.end()) {
                    covered.push_back(unit);
                    brings = true;
                }
            EXPECT_TRUE(brings) << m.name << " runs at " << level << " with nothing new";
        }
        for (const registered_module &m : registered_modules()) {
            bool changed = !m.kernel_levels.empty() &&
                           (below == 0 ||
                            std::find(m.kernel_levels.begin(), m.kernel_levels.end(), level) !=
                                m.kernel_levels.end());
            if (!changed)
                continue;
            ASSERT_FALSE(m.level_code.empty()) << m.name;
            for (const std::string &unit : m.level_code)
                EXPECT_NE(std::find(covered.begin(), covered.end(), unit), covered.end())
                    << unit << " of " << m.name << " runs nowhere at " << level;
        }
    }
}

TEST(InstancesAndModel, EucKrAgreeOnRandomInputFlagsAndRoom) {
    const registered_module &mod = registered_module_named("EUC-KR%UCS-4BE");
    ICV_SKIP_WITHOUT_CPU_LEVEL(mod.kernel_level_bits);
    module_api fast = module_api::load(mod.path.c_str()),
               generic = module_api::load(mod.generic_path.c_str()), model = model_api();
    const uint32_t flag_sets[] = {0, ICVF_DROP_ILLEGAL, ICVF_SUBST_ILLEGAL, ICVF_HEX_ILLEGAL,
                                  ICVF_UNHEX_ILLEGAL, ICVF_SUBST_ILLEGAL | ICVF_UNHEX_ILLEGAL};
    const size_t steps[] = {1, 3, 7, 64, 4096};
    std::mt19937 rng(99);
    for (int round = 0; round < 300; ++round) {
        std::string text = euckr_random_text(rng);
        uint32_t flags = flag_sets[rng() % 6];
        size_t in_step = steps[rng() % 5], out_step = 4 * steps[rng() % 5] + rng() % 4;
        trace expected = run(model, flags, text, in_step, out_step);
        ASSERT_EQ(run(fast, flags, text, in_step, out_step), expected)
            << "shipped module, round " << round << " flags " << flags;
        ASSERT_EQ(run(generic, flags, text, in_step, out_step), expected)
            << "generic loop, round " << round << " flags " << flags;
    }
}

TEST(InstancesAndModel, EucKrAgreeOnOneShotConversions) {
    const registered_module &mod = registered_module_named("EUC-KR%UCS-4BE");
    ICV_SKIP_WITHOUT_CPU_LEVEL(mod.kernel_level_bits);
    module_api fast = module_api::load(mod.path.c_str()),
               generic = module_api::load(mod.generic_path.c_str()), model = model_api();
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        std::string text = euckr_random_text(rng);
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
        std::string c(room, '\x5A');
        size_t in_c = text.size(), out_c = room;
        errno = 0;
        ASSERT_EQ(model.iconvstr(text.data(), &in_c, c.data(), &out_c, flags), ra);
        ASSERT_EQ(errno, ea);
        ASSERT_EQ(in_c, in_a);
        ASSERT_EQ(out_c, out_a);
        ASSERT_EQ(c, a);
    }
}

} // namespace
