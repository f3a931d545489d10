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

class GuardPages : public ::testing::TestWithParam<module_build> {};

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

INSTANTIATE_TEST_SUITE_P(Modules, GuardPages, ::testing::ValuesIn(module_builds()),
                         build_test_name);

} // namespace
