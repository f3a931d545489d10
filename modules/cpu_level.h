#ifndef CPU_LEVEL_H
#define CPU_LEVEL_H

// The CPU levels a specialised loop has kernels for, and the level this
// machine runs them at: the best it supports, or a lower one named by the
// environment variable ICV_CPU_LEVEL ("sse2", "x86-64-v3", "avx512-vbmi2"),
// so that the tests and the benchmark can run every level against the
// generic loop.  A level above what the machine supports is never chosen.
enum class cpu_level { baseline, v3, avx512 };

cpu_level machine_cpu_level();

#endif
