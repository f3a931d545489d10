// A conversion allocates nothing: malloc and friends are interposed and
// counted while the mixed corpus is converted, on both loops.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "module_api.h"

extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);

namespace {
bool counting = false;
long allocations = 0;
} // namespace

extern "C" void *malloc(size_t n) {
    allocations += counting;
    return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t m) {
    allocations += counting;
    return __libc_calloc(n, m);
}
extern "C" void *realloc(void *p, size_t n) {
    allocations += counting;
    return __libc_realloc(p, n);
}

namespace {

void expect_no_allocation(const char *module) {
    std::ifstream f(ICV_TEST_CORPUS, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(f), {});
    ASSERT_GT(text.size(), 100000u);
    module_api m = module_api::load(module);
    std::string out(64 * 1024, '\0');
    for (int flags : {0, 0x200, 0x400}) { // plain, escaping, restoring
        void *cd = m.open_attr(flags, nullptr);
        const char *in = text.data();
        size_t left = text.size();
        allocations = 0;
        counting = true;
        while (left > 0) {
            char *o = out.data();
            size_t room = out.size();
            if (m.iconv(cd, &in, &left, &o, &room) == (size_t)-1 && errno != E2BIG)
                break;
        }
        char *o = out.data();
        size_t room = out.size();
        m.iconv(cd, nullptr, nullptr, &o, &room);
        counting = false;
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(allocations, 0) << "flags " << flags;
        m.close(cd);
    }
}

TEST(NoAllocation, SpecialisedLoop) { expect_no_allocation(ICV_MODULE_PATH); }
TEST(NoAllocation, GenericLoop) { expect_no_allocation(ICV_GENERIC_MODULE_PATH); }

} // namespace
