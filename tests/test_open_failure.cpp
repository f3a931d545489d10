// Opening when allocations fail: the failure result with ENOMEM, and nothing
// left allocated; a one-shot conversion needs no allocation at all.  malloc and calloc are interposed by this program; the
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

// Only allocations made by this program's code (the engine is linked in)
// are tracked: the dynamic loader's, made on the same path, are its own.
extern "C" char __executable_start, etext;

bool from_this_program(void *caller) {
    return caller >= (void *)&__executable_start && caller < (void *)&etext;
}

void *track(void *p, void *caller) {
    if (armed && p && live_count < 256 && from_this_program(caller))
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

extern "C" void *malloc(size_t n) {
    return should_fail() ? nullptr : track(__libc_malloc(n), __builtin_return_address(0));
}
extern "C" void *calloc(size_t n, size_t m) {
    return should_fail() ? nullptr : track(__libc_calloc(n, m), __builtin_return_address(0));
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

// Each entry point that allocates, made to run out of memory at its first,
// second, ... allocation until it gets through.  Every failure must give the
// failure result with ENOMEM and leave nothing allocated; past the module's
// own two allocations the loader's follow (loading the transliteration
// library), whose failure only leaves the library unloaded.
struct entry_point {
    const char *name;
    bool (*attempt)(); // true when it succeeded (and has released everything)
};

const entry_point ENTRY_POINTS[] = {
    {"_icv_open",
     [] {
         void *cd = _icv_open();
         if (cd == ICV_FAILURE_HANDLE)
             return false;
         _icv_close(cd);
         return true;
     }},
    {"_icv_open_attr",
     [] {
         void *cd = _icv_open_attr(ICVF_SUBST_ILLEGAL, nullptr);
         if (cd == ICV_FAILURE_HANDLE)
             return false;
         EXPECT_EQ(static_cast<generic_state *>(cd)->flags, ICVF_SUBST_ILLEGAL);
         _icv_close(cd);
         return true;
     }},
};

TEST(OpenFailure, EachAllocationFailsCleanlyInTurn) {
    for (const entry_point &e : ENTRY_POINTS) {
        int n = 1;
        for (; n < 100; ++n) {
            SCOPED_TRACE(std::string(e.name) + " failing allocation " + std::to_string(n));
            arm(n);
            errno = 0;
            bool ok = e.attempt();
            int err = errno;
            int leaked = disarm();
            EXPECT_EQ(leaked, 0);
            EXPECT_FALSE(translit_library_loaded()); // unloaded on every path
            if (ok)
                break;
            EXPECT_EQ(err, ENOMEM);
        }
        EXPECT_GE(n, 3) << e.name << " got through with fewer than its two allocations";
        EXPECT_LT(n, 100) << e.name << " never got through";
    }
}

// A one-shot conversion's handle lives in storage of its own and never
// loads the transliteration library (its flags cannot call for it), so it
// allocates nothing, and running out of memory cannot make it fail.  The
// dynamic loader's allocations count here too.
TEST(OpenFailure, OneShotConversionAllocatesNothing) {
    for (int flags : {0, -1}) {
        SCOPED_TRACE("flags " + std::to_string(flags));
        char out[8];
        size_t in_len = 2, out_len = sizeof out;
        arm(1);
        errno = 0;
        size_t r = _icv_iconvstr("A\xB0", &in_len, out, &out_len, flags);
        int err = errno, allocations = seen;
        disarm();
        EXPECT_EQ(allocations, 0);
        EXPECT_FALSE(translit_library_loaded());
        if (flags == 0) {
            EXPECT_EQ(r, (size_t)-1);
            EXPECT_EQ(err, EINVAL);
            EXPECT_EQ(in_len, 1u);
        } else {
            EXPECT_EQ(r, 0u);
            EXPECT_EQ(in_len, 0u);
        }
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
