#ifndef CPU_LEVEL_H
#define CPU_LEVEL_H

// The CPU level a run of the tests is for, and whether this CPU has it.
// The tests of the specialised loops run once at the best level the build
// has kernels for and again at each lower one, forced by ICV_CPU_LEVEL.  A
// module loaded for a level this CPU lacks quietly takes a lower kernel
// (modules/loop_cpu_level.h), so a test of a kernel at that level would
// pass without running it: it is skipped instead, and says so.
//
// ICV_TEST_CPU_LACKS names a level for the tests to take this CPU to lack,
// with every level above it, so that the skips can be seen on a machine
// that has them.  It changes what the tests skip, not what modules run.

#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <string>

#include "loop_cpu_level.h"

inline constexpr const char *CPU_LEVEL_NAMES[] = {"sse2", "x86-64-v3", "avx512-vbmi2"};
// How a skip names each level.
inline constexpr const char *CPU_LEVEL_LABELS[] = {"SSE2", "x86-64-v3", "AVX-512"};
inline constexpr int CPU_LEVEL_COUNT = 3;

#if defined(__x86_64__)
inline constexpr int CPU_LEVEL_BEST = LOOP_AVX512_VBMI2;
#else
inline constexpr int CPU_LEVEL_BEST = LOOP_SSE2; // no kernels but the plain ones
#endif

// The level a name stands for, or -1.
inline int cpu_level_named(const char *name) {
    for (int level = 0; name != nullptr && level < CPU_LEVEL_COUNT; ++level)
        if (strcmp(name, CPU_LEVEL_NAMES[level]) == 0)
            return level;
    return -1;
}

// Whether ICV_CPU_LEVEL forces a level below the best on this run.
inline bool cpu_level_forced() {
    int named = cpu_level_named(getenv("ICV_CPU_LEVEL"));
    return named >= 0 && named < CPU_LEVEL_BEST;
}

// The level this run is for: the one ICV_CPU_LEVEL forces, else the best.
inline int cpu_level_of_run() {
    return cpu_level_forced() ? cpu_level_named(getenv("ICV_CPU_LEVEL")) : CPU_LEVEL_BEST;
}

// The best level this CPU has, as a module sees it, lowered below the one
// that ICV_TEST_CPU_LACKS names.
inline int cpu_level_of_machine() {
    int level = loop_level_supported();
    int lacks = cpu_level_named(getenv("ICV_TEST_CPU_LACKS"));
    if (lacks > 0 && lacks <= level)
        level = lacks - 1;
    return level;
}

// A set of levels (bit n for level n) from the build's list of names,
// comma-separated, as in "x86-64-v3,avx512-vbmi2"; unknown names count
// for nothing.
inline unsigned cpu_levels_of_list(const std::string &list) {
    unsigned set = 0;
    std::stringstream names(list);
    for (std::string name; std::getline(names, name, ',');)
        if (int level = cpu_level_named(name.c_str()); level >= 0)
            set |= 1u << level;
    return set;
}

// What a run at `level` that this CPU lacks says.
inline std::string cpu_level_missing(int level) {
    return std::string("skipped: this CPU has no ") + CPU_LEVEL_LABELS[level];
}

// Why a test of code with kernels at the levels `kernels` is not run at
// this run's level, or "" when it is: the code has a kernel at that level
// and this CPU lacks it.
inline std::string cpu_level_skip_reason(unsigned kernels) {
    int level = cpu_level_of_run();
    if (!(kernels >> level & 1) || level <= cpu_level_of_machine())
        return "";
    return cpu_level_missing(level);
}

// In a test body or SetUp (of a file that includes GoogleTest): skip when
// cpu_level_skip_reason gives a reason.
#define ICV_SKIP_WITHOUT_CPU_LEVEL(kernels)                                                        \
    do {                                                                                           \
        std::string icv_skip_reason_ = cpu_level_skip_reason(kernels);                             \
        if (!icv_skip_reason_.empty())                                                             \
            GTEST_SKIP() << icv_skip_reason_;                                                      \
    } while (0)

#endif
