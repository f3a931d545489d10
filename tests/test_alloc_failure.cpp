// Opening when allocations fail, for every registered module: each entry
// point that allocates is made to run out of memory at the module's first,
// second, ... allocation until it gets through.  Every failure gives the
// failure result with ENOMEM and leaves nothing of the module's allocated.

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "alloc_watch.h"
#include "module_registry.h"

namespace {

struct entry_point {
    const char *name;
    bool (*attempt)(const module_api &m); // true when it succeeded (and released everything)
};

const entry_point ENTRY_POINTS[] = {
    {"_icv_open",
     [](const module_api &m) {
         void *cd = m.open();
         if (cd == ICV_FAILURE_HANDLE)
             return false;
         m.close(cd);
         return true;
     }},
    {"_icv_open_attr",
     [](const module_api &m) {
         void *cd = m.open_attr(ICVF_SUBST_ILLEGAL, nullptr);
         if (cd == ICV_FAILURE_HANDLE)
             return false;
         EXPECT_EQ(static_cast<generic_state *>(cd)->flags, ICVF_SUBST_ILLEGAL);
         m.close(cd);
         return true;
     }},
    // _icv_iconvstr allocates nothing (test_no_allocation.cpp).
};

class AllocationFailure : public ::testing::TestWithParam<module_build> {};

TEST_P(AllocationFailure, EachAllocationFailsCleanlyInTurn) {
    const char *path = GetParam().path();
    const module_api &m = GetParam().api();
    alloc_watch::attribute_to(path);
    for (const entry_point &e : ENTRY_POINTS) {
        int n = 1;
        for (; n < 20; ++n) {
            SCOPED_TRACE(std::string(e.name) + " failing allocation " + std::to_string(n));
            alloc_watch::start(n);
            errno = 0;
            bool ok = e.attempt(m);
            int err = errno;
            alloc_watch::stop();
            EXPECT_EQ(alloc_watch::live_attributed(), 0);
            if (ok)
                break;
            EXPECT_EQ(err, ENOMEM);
        }
        EXPECT_GE(n, 2) << e.name << " got through without its state's allocation";
        EXPECT_LT(n, 20) << e.name << " never got through";
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, AllocationFailure, ::testing::ValuesIn(module_list()),
                         build_test_name);

} // namespace
