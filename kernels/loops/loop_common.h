#ifndef LOOP_COMMON_H
#define LOOP_COMMON_H

// What the loops of kernels/loops/ share.  Each header there is the loop of
// the pairs from one family to another (<from family>_<to family>.h, the
// families of encodings/registry.tsv) and defines family_ops<From, To>
// over the two encodings' traits (encoding_traits.h): the operations the
// engine's loop template runs with, with a bulk step of the families'
// kernels.  A pair whose families have no header runs the engine's loop.

#include "conversion_loop.h"
#include "encoding_traits.h"

namespace {

template <class From, class To> struct plain_ops : generic_ops {
    [[maybe_unused]] static constexpr bool general = false;
};

} // namespace

#endif
