#ifndef COMPOSED_STEPS_H
#define COMPOSED_STEPS_H

// The loop of a pair composed of two halves that are objects of their own
// (half_steps.h; the light headers ICV_FROM_HALVES_H and ICV_TO_HALVES_H
// name them): composed.h's block loop, compiled once for the pair, calling
// each half's build for this machine's CPU level.  A source whose reads
// checkpoint its state (the byte-order word of UTF-16 and UTF-32) goes back
// to the checkpoint when a call fails, as the engine's general loop does.

#include "composed.h"

namespace {

template <class Decode> void source_failed_call(generic_state *st) {
    if constexpr (requires { &Decode::failed_call; })
        Decode::failed_call(st);
}

struct icv_own_loop_ops : family_ops<ICV_FROM, ICV_TO> {
    static void failed_call(generic_state *st) {
        source_failed_call<family_ops<ICV_FROM, ICV_TO>::decode>(st);
    }
};

} // namespace

#endif
