// The conversion call of every module with a loop of its own, compiled once
// per pair (see pair_descs.h): a call on a plain handle of the pair runs the
// engine's loop template with the operations of the loop of the pair's
// families (ICV_FAMILY_LOOP, a header of kernels/loops/ defining
// family_ops), or of a loop of the pair's own (ICV_OWN_LOOP, a header
// defining icv_own_loop_ops); any other call runs the engine's generic
// loop.  A pair with neither takes the engine's conversion call.  A family
// loop's bulk step is the build for this machine's CPU level
// (pair_bulk.cpp), chosen once, when the module is loaded.

#include "pair_descs.h"
#include "specialised_binding.h"

#if defined(ICV_OWN_LOOP)
#include ICV_OWN_LOOP
#else
#include ICV_FAMILY_LOOP
#include "loop_cpu_level.h"
#include "pair_bulk.h"

namespace {

using pair_bulk = void (*)(generic_state *, cursor &);

pair_bulk choose_pair_bulk() {
#if defined(__x86_64__)
    switch (loop_level_chosen()) {
    case LOOP_AVX512_VBMI2:
        return icv_pair_bulk_2;
    case LOOP_X86_64_V3:
        return icv_pair_bulk_1;
    default:
        break;
    }
#endif
    return icv_pair_bulk_0;
}

const pair_bulk PAIR_BULK = choose_pair_bulk();

struct icv_own_loop_ops : family_ops<ICV_FROM, ICV_TO> {
    static void bulk(generic_state *st, cursor &c) { PAIR_BULK(st, c); }
};

} // namespace
#endif

size_t icv_binding_iconv(generic_state *st, const unsigned char **inbuf, size_t *inbytesleft,
                         unsigned char **outbuf, size_t *outbytesleft) {
    return specialised_iconv<ICV_FROM::desc, ICV_TARGET_DESC, icv_own_loop_ops>(
        st, inbuf, inbytesleft, outbuf, outbytesleft);
}
