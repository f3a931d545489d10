// Opening when allocations fail: the failure result with ENOMEM, and nothing
// left allocated.  malloc and calloc are interposed by this program; the
// engine is linked in, with its transliteration library present, so that
// the library's unloading on the failure path is checked too.

#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "generic_iconv.h"

extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void __libc_free(void *);

namespace {

// Allocation bookkeeping, active only between arm() and disarm().
bool armed = false;
int fail_at = 0; // fail the n-th allocation (1-based); 0: none
int seen = 0;
void *live[256];
int live_count = 0;

void *track(void *p) {
    if (armed && p && live_count < 256)
        live[live_count++] = p;
    return p;
}

bool should_fail() { return armed && ++seen == fail_at; }

void arm(int n) {
    fail_at = n;
    seen = 0;
    live_count = 0;
    armed = true;
}

int disarm() {
    armed = false;
    return live_count;
}

} // namespace

extern "C" void *malloc(size_t n) { return should_fail() ? nullptr : track(__libc_malloc(n)); }
extern "C" void *calloc(size_t n, size_t m) {
    return should_fail() ? nullptr : track(__libc_calloc(n, m));
}
extern "C" void free(void *p) {
    for (int i = 0; armed && i < live_count; ++i) {
        if (live[i] == p) {
            live[i] = live[--live_count];
            break;
        }
    }
    __libc_free(p);
}

namespace {

bool translit_library_loaded() {
    void *h = dlopen(ICV_TRANSLIT_TEST_LIB, RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

// The dynamic loader keeps a little memory from its first loads for good;
// go through open and close before anything is counted.
const bool loader_warmed = [] {
    for (int i = 0; i < 2; ++i)
        _icv_close(_icv_open());
    return true;
}();

TEST(OpenFailure, EveryAllocationOfOpenFailsCleanly) {
    // The first allocation is the state, the second the byte-order word;
    // the loader's own allocations follow and must not matter.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        arm(n);
        errno = 0;
        void *cd = _icv_open();
        int err = errno;
        int leaked = disarm();
        EXPECT_EQ(cd, ICV_FAILURE_HANDLE);
        EXPECT_EQ(err, ENOMEM);
        EXPECT_EQ(leaked, 0);
        EXPECT_FALSE(translit_library_loaded());
    }
}

TEST(OpenFailure, OpenAttrAndIconvstrReportEnomem) {
    arm(1);
    errno = 0;
    void *cd = _icv_open_attr(ICVF_SUBST_ILLEGAL, nullptr);
    EXPECT_EQ(cd, ICV_FAILURE_HANDLE);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(disarm(), 0);

    for (int n = 1; n <= 2; ++n) {
        char out[8];
        size_t in_len = 1, out_len = sizeof out;
        arm(n);
        errno = 0;
        EXPECT_EQ(_icv_iconvstr("A", &in_len, out, &out_len, 0), (size_t)-1);
        EXPECT_EQ(errno, ENOMEM);
        EXPECT_EQ(disarm(), 0);
        EXPECT_EQ(in_len, 1u);
    }
}

TEST(OpenFailure, SuccessfulCycleLeavesNothingAllocated) {
    arm(0);
    void *cd = _icv_open();
    ASSERT_NE(cd, ICV_FAILURE_HANDLE);
    EXPECT_TRUE(translit_library_loaded());
    const char *in = "A";
    size_t in_left = 1;
    char out[8], *o = out;
    size_t o_left = sizeof out;
    EXPECT_EQ(_icv_iconv(cd, &in, &in_left, &o, &o_left), 0u);
    _icv_close(cd);
    EXPECT_EQ(disarm(), 0);
    EXPECT_FALSE(translit_library_loaded());
}

} // namespace
