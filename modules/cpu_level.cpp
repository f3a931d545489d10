/*
 * Finds the highest CPU level whose required features the processor reports in full, then lets
 * ICV_CPU_LEVEL lower that result but not raise it.
 */
#include "cpu_level.h"

#include <stdlib.h>
#include <string.h>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

cpu_level supported_level() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    // What -march=x86-64-v3 lets the compiler use; the names missing from
    // some compilers' __builtin_cpu_supports are read with cpuid.
    unsigned a, b, c, d;
    // __get_cpuid returns 0 when the leaf does not exist, so the && keeps c from being read unset.
    bool movbe_f16c = __get_cpuid(1, &a, &b, &c, &d) && (c & bit_MOVBE) && (c & bit_F16C);
    bool lzcnt = __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & bit_LZCNT);
    bool v3 = movbe_f16c && lzcnt && __builtin_cpu_supports("avx2") &&
              __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
              __builtin_cpu_supports("fma");
    // The levels nest: a CPU with AVX-512 but no LZCNT still gets baseline.
    if (!v3)
        return cpu_level::baseline;
    // x86-64-v4 (AVX-512 F, BW, CD, DQ, VL) and VBMI2.
    bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                  __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
                  __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2");
    return avx512 ? cpu_level::avx512 : cpu_level::v3;
#else
    return cpu_level::baseline;
#endif
}

} // namespace

cpu_level machine_cpu_level() {
    cpu_level level = supported_level();
    const char *forced = getenv("ICV_CPU_LEVEL");
    if (forced == NULL)
        return level;
    cpu_level wanted = level;
    // The match is exact; an unknown or empty string leaves wanted at level, as if the variable
    // were unset.
    if (strcmp(forced, "sse2") == 0)
        wanted = cpu_level::baseline;
    else if (strcmp(forced, "x86-64-v3") == 0)
        wanted = cpu_level::v3;
    else if (strcmp(forced, "avx512-vbmi2") == 0)
        wanted = cpu_level::avx512;
    // Relies on the enumerators ascending: "avx512-vbmi2" on a v3 machine yields v3.
    return wanted < level ? wanted : level;
}
