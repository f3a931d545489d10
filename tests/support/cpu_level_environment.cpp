// Skips every test of a program run at a CPU level this CPU lacks, where
// the whole run is a test of kernels at that level: the suite of a module
// with kernels at the levels ICV_MODULE_KERNEL_LEVELS lists, or a run of
// the harnesses that ICV_CPU_LEVEL forces (which the build makes for the
// kernels of that level only).  An unforced harness run skips test by test
// instead.  The reason is printed once, where ctest looks for it.

#include <gtest/gtest.h>

#include "cpu_level.h"

namespace {

class cpu_level_environment : public ::testing::Environment {
public:
    void SetUp() override {
#ifdef ICV_MODULE_KERNEL_LEVELS
        ICV_SKIP_WITHOUT_CPU_LEVEL(cpu_levels_of_list(ICV_MODULE_KERNEL_LEVELS));
#else
        if (cpu_level_forced())
            ICV_SKIP_WITHOUT_CPU_LEVEL(~0u);
#endif
    }
};

[[maybe_unused]] const ::testing::Environment *const REGISTERED =
    ::testing::AddGlobalTestEnvironment(new cpu_level_environment);

} // namespace
