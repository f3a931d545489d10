#ifndef LOOP_CPU_LEVEL_H
#define LOOP_CPU_LEVEL_H

// Which build of a bulk step a specialised loop runs, chosen once when the
// module is loaded: the SSE2 baseline every x86-64 has, or a kernel for a
// higher level this CPU and its operating system support.  ICV_CPU_LEVEL
// ("sse2", "x86-64-v3", "avx512-vbmi2") lowers the choice, so that tests and
// benchmarks can run every level the machine has against the engine's loop.

#include <stdlib.h>
#include <string.h>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

enum loop_level : int { LOOP_SSE2 = 0, LOOP_X86_64_V3 = 1, LOOP_AVX512_VBMI2 = 2 };

// The target attribute of the code of each level above the baseline.
#define LOOP_TARGET_X86_64_V3 "avx2,bmi,bmi2,lzcnt,movbe,popcnt,fma,f16c"
#define LOOP_TARGET_AVX512_VBMI2                                                                   \
    LOOP_TARGET_X86_64_V3 ",avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi,avx512vbmi2"

inline int loop_level_supported() {
#if defined(__x86_64__)
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return LOOP_SSE2;
    const bool osxsave = c >> 27 & 1, avx = c >> 28 & 1, fma = c >> 12 & 1, movbe = c >> 22 & 1,
               popcnt = c >> 23 & 1, f16c = c >> 29 & 1;
    if (!osxsave || !avx)
        return LOOP_SSE2;
    unsigned xcr0_lo, xcr0_hi;
    __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
    if ((xcr0_lo & 0x6) != 0x6) // the OS saves the SSE and AVX state
        return LOOP_SSE2;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return LOOP_SSE2;
    const bool avx2 = b >> 5 & 1, bmi1 = b >> 3 & 1, bmi2 = b >> 8 & 1;
    const bool avx512 = (b >> 16 & 1) && (b >> 17 & 1) && (b >> 30 & 1) && (b >> 31 & 1) &&
                        (c >> 1 & 1) && (c >> 6 & 1); // F, DQ, BW, VL, VBMI, VBMI2
    unsigned ea, eb, ec, ed;
    const bool lzcnt = __get_cpuid(0x80000001, &ea, &eb, &ec, &ed) && (ec >> 5 & 1);
    if (!(avx2 && bmi1 && bmi2 && fma && movbe && popcnt && f16c && lzcnt))
        return LOOP_SSE2;
    if (avx512 && (xcr0_lo & 0xE0) == 0xE0) // and the AVX-512 state
        return LOOP_AVX512_VBMI2;
    return LOOP_X86_64_V3;
#else
    return LOOP_SSE2;
#endif
}

inline int loop_level_chosen() {
    int level = loop_level_supported();
    const char *forced = getenv("ICV_CPU_LEVEL");
    if (forced != NULL) {
        const char *const names[] = {"sse2", "x86-64-v3", "avx512-vbmi2"};
        for (int named = 0; named < 3; ++named)
            if (strcmp(forced, names[named]) == 0 && named < level)
                level = named;
    }
    return level;
}

#endif
