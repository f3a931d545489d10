#ifndef HALF_STEPS_H
#define HALF_STEPS_H

// The halves that are objects of their own: an encoding's decoding half
// (its characters to UCS-4 units, big-endian) or encoding half (UCS-4
// units to its bytes) is compiled once per CPU level for every module that
// uses it (modules/half_step.cpp, the object icv_half_<index>_<decode or
// encode>_<level>), not once per pair.  A pair's composed loop
// (composed_steps.h), compiled once, takes the build for this machine's
// level, chosen when the module is loaded: one indirect call a block.

#include "conversion_loop.h"
#include "loop_cpu_level.h"

using half_step = void (*)(generic_state *, cursor &);

inline half_step choose_half_step(half_step sse2, half_step v3, half_step avx512) {
    switch (loop_level_chosen()) {
    case LOOP_AVX512_VBMI2:
        return avx512;
    case LOOP_X86_64_V3:
        return v3;
    default:
        return sse2;
    }
}

#define ICV_HALF_HIDDEN __attribute__((visibility("hidden")))

// Declares the builds of a half and names the one chosen, `name<>::step`;
// a template, so that a module refers only to the halves it links.
#if defined(__x86_64__)
#define ICV_HALF_STEPS(name)                                                                       \
    ICV_HALF_HIDDEN void name##_0(generic_state *, cursor &);                                      \
    ICV_HALF_HIDDEN void name##_1(generic_state *, cursor &);                                      \
    ICV_HALF_HIDDEN void name##_2(generic_state *, cursor &);                                      \
    template <int = 0> struct name {                                                               \
        static inline const half_step step = choose_half_step(name##_0, name##_1, name##_2);       \
    };
#else
#define ICV_HALF_STEPS(name)                                                                       \
    ICV_HALF_HIDDEN void name##_0(generic_state *, cursor &);                                      \
    template <int = 0> struct name {                                                               \
        static inline const half_step step = name##_0;                                             \
    };
#endif

// The decoding half of an encoding without state of its own in its steps.
template <class Steps> struct stateless_decode_steps {
    struct mark {};
    static mark save(generic_state *) { return {}; }
    static void restore(generic_state *, mark) {}
    static void step(generic_state *st, cursor &c) { Steps::step(st, c); }
};

#endif
