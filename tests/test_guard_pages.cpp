// Input that ends exactly at an inaccessible page, and output room that ends
// at one: a read past *inbytesleft or a write past *outbytesleft faults.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "fixture_texts.h"
#include "module_api.h"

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

TEST(GuardPages, NoAccessPastEitherBuffer) {
    const module_api &m = module_api::get();
    guarded in_pages, out_pages;
    long cases = 0;
    for (uint32_t flags : fixture_flag_sets()) {
        for (const std::string &text : fixture_texts()) {
            for (size_t room = 0; room <= 96; ++room, ++cases) {
                unsigned char *in = in_pages.at_end(text.size());
                memcpy(in, text.data(), text.size());
                handle h(flags);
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
                    if (err == E2BIG && room < 48)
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

// Long texts, which the vector kernels take in blocks, ending at the
// inaccessible page in every position of a block, with output room that
// ends at one too: exactly enough, or a little short.
TEST(GuardPages, NoAccessPastEitherBufferWithLongTexts) {
    const module_api &m = module_api::get();
    std::string base;
    for (int i = 0; base.size() < 2200; ++i)
        base += fixture_texts()[(size_t)i % fixture_texts().size()] + "\xC7\xD1\xB1\xB9" +
                std::string((size_t)(i * 7) % 90, 'q') + std::string(70, '\xB0');
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    size_t in_span = (base.size() / page + 1) * page, out_span = (4 * base.size() / page + 1) * page;
    auto map = [](size_t bytes) {
        auto *p = static_cast<unsigned char *>(mmap(nullptr, bytes + 4096, PROT_READ | PROT_WRITE,
                                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (p == MAP_FAILED || mprotect(p + bytes, 4096, PROT_NONE) != 0)
            std::abort();
        return p;
    };
    unsigned char *in_region = map(in_span), *out_region = map(out_span);
    for (size_t len = base.size() - 130; len <= base.size(); ++len) {
        for (size_t shortfall : {0, 4, 61}) {
            unsigned char *in = in_region + in_span - len;
            memcpy(in, base.data(), len);
            size_t room = 4 * len - std::min(4 * len, shortfall);
            handle h(0);
            const char *ip = reinterpret_cast<const char *>(in);
            size_t left = len;
            for (int calls = 0; calls < 2000 && left > 0; ++calls) {
                char *o = reinterpret_cast<char *>(out_region + out_span - room);
                size_t o_left = room;
                if (m.iconv(h.cd, &ip, &left, &o, &o_left) == (size_t)-1 && errno != E2BIG) {
                    ++ip;
                    --left;
                }
            }
            size_t in_len = len, out_len = room;
            m.iconvstr(reinterpret_cast<const char *>(in), &in_len,
                       reinterpret_cast<char *>(out_region + out_span - room), &out_len, 3);
        }
    }
    munmap(in_region, in_span + 4096);
    munmap(out_region, out_span + 4096);
}

} // namespace
