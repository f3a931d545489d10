// Input that ends exactly at an inaccessible page, and output room that ends
// at one: a read past *inbytesleft or a write past *outbytesleft faults.
// Run for every registered module over its fixtures.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "module_registry.h"

namespace {

// Two pages, the second inaccessible; `at_end(n)` is n bytes before it.
struct guarded {
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    unsigned char *base;
    guarded() {
        base = static_cast<unsigned char *>(
            mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (base == MAP_FAILED || mprotect(base + page, page, PROT_NONE) != 0)
            std::abort();
    }
    ~guarded() { munmap(base, 2 * page); }
    unsigned char *at_end(size_t n) { return base + page - n; }
};

class GuardPages : public ::testing::TestWithParam<module_build> {
    void SetUp() override { ICV_SKIP_WITHOUT_CPU_LEVEL(GetParam().kernel_levels()); }
};

TEST_P(GuardPages, NoAccessPastEitherBuffer) {
    const module_api &m = GetParam().api();
    const module_fixtures &fx = fixtures_of(*GetParam().module);
    guarded in_pages, out_pages;
    long cases = 0;
    for (uint32_t flags : fixture_flag_sets()) {
        for (const std::string &text : fx.texts) {
            for (size_t room = 0; room <= 96; ++room, ++cases) {
                unsigned char *in = in_pages.at_end(text.size());
                memcpy(in, text.data(), text.size());
                handle h(flags, m);
                const char *ip = reinterpret_cast<const char *>(in);
                size_t left = text.size();
                // Keep converting from where each call stops, skipping a
                // byte after illegal input, so every part of the text is met.
                for (int calls = 0; calls < 1000 && left > 0; ++calls) {
                    char *o = reinterpret_cast<char *>(out_pages.at_end(room));
                    size_t o_left = room;
                    size_t r = m.iconv(h.cd, &ip, &left, &o, &o_left);
                    int err = errno;
                    if (r != (size_t)-1)
                        continue;
                    if (err == E2BIG && room < fx.largest_unit)
                        break;
                    if (err == EILSEQ || err == EINVAL) {
                        ++ip;
                        --left;
                    }
                }
                char *o = reinterpret_cast<char *>(out_pages.at_end(room));
                size_t o_left = room;
                m.iconv(h.cd, nullptr, nullptr, &o, &o_left);
                // One-shot conversions too.
                size_t in_len = text.size(), out_len = room;
                m.iconvstr(reinterpret_cast<const char *>(in), &in_len,
                           reinterpret_cast<char *>(out_pages.at_end(room)), &out_len,
                           (int)(flags & 3));
            }
        }
    }
    std::printf("guard pages: %ld (input, flags, room) cases without a fault\n", cases);
}

// At a forced CPU level, no module may need it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GuardPages);
INSTANTIATE_TEST_SUITE_P(Modules, GuardPages, ::testing::ValuesIn(module_builds()),
                         build_test_name);

// Long texts, which a loop of its own takes in vector blocks, ending at the
// inaccessible page in every position of a block, with output room that
// ends at one too: what the text needs, or a little less.
class LongGuardPages : public ::testing::TestWithParam<module_build> {
    void SetUp() override { ICV_SKIP_WITHOUT_CPU_LEVEL(GetParam().kernel_levels()); }
};

std::vector<module_build> builds_with_a_loop() {
    std::vector<module_build> list;
    for (const module_build &b : module_builds())
        if (b.module->has_loop)
            list.push_back(b);
    return list;
}

// Converts in calls of `room` bytes each, from where each call stops,
// skipping a byte after illegal input; the bytes written in all.
size_t convert_in_calls(const module_api &m, const unsigned char *in, size_t len,
                        unsigned char *out, size_t room) {
    handle h(0, m);
    const char *ip = reinterpret_cast<const char *>(in);
    size_t left = len, written = 0;
    for (int calls = 0; calls < 2000 && left > 0; ++calls) {
        char *o = reinterpret_cast<char *>(out);
        size_t o_left = room;
        size_t r = m.iconv(h.cd, &ip, &left, &o, &o_left);
        written += room - o_left;
        if (r == (size_t)-1 && errno != E2BIG) {
            ++ip;
            --left;
        }
    }
    return written;
}

TEST_P(LongGuardPages, NoAccessPastEitherBuffer) {
    const registered_module &mod = *GetParam().module;
    const module_api &m = GetParam().api();
    const std::vector<std::string> &fixtures = fixtures_of(mod).texts;
    const std::string corpora[] = {corpus_of(mod), corpus_of(mod, "hangul"), corpus_of(mod, "ascii")};
    std::string base;
    for (size_t i = 0; base.size() < 2200; ++i) {
        const std::string &c = corpora[i % 3];
        base += fixtures[i % fixtures.size()] + c.substr((i * 7919) % (c.size() - 400), 90 + i * 37 % 300);
    }
    size_t page = (size_t)sysconf(_SC_PAGESIZE), most = fixtures_of(mod).largest_unit * base.size();
    size_t in_span = (base.size() / page + 1) * page, out_span = (most / page + 1) * page;
    auto map = [](size_t bytes) {
        auto *p = static_cast<unsigned char *>(mmap(nullptr, bytes + 4096, PROT_READ | PROT_WRITE,
                                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (p == MAP_FAILED || mprotect(p + bytes, 4096, PROT_NONE) != 0)
            std::abort();
        return p;
    };
    unsigned char *in_region = map(in_span), *out_region = map(out_span);
    for (size_t len = base.size() - 130; len <= base.size(); ++len) {
        unsigned char *in = in_region + in_span - len;
        memcpy(in, base.data(), len);
        size_t needed = convert_in_calls(m, in, len, out_region, out_span);
        for (size_t shortfall : {0, 4, 61}) {
            size_t room = needed - std::min(needed, shortfall);
            convert_in_calls(m, in, len, out_region + out_span - room, room);
            size_t in_len = len, out_len = room;
            m.iconvstr(reinterpret_cast<const char *>(in), &in_len,
                       reinterpret_cast<char *>(out_region + out_span - room), &out_len, 3);
        }
    }
    munmap(in_region, in_span + 4096);
    munmap(out_region, out_span + 4096);
}

// At a forced CPU level, no module may need it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LongGuardPages);
INSTANTIATE_TEST_SUITE_P(Modules, LongGuardPages, ::testing::ValuesIn(builds_with_a_loop()),
                         build_test_name);

} // namespace
