// Writing ISO-2022-KR as RFC 1557 lays it out: the designator once, before
// the first SO of the output; SO before a run of KS X 1001 characters; SI
// before any ASCII character (so before every CR and LF) and at the end.
// A write checks its room before it changes the shift state; the engine
// checkpoints the state around a write of several incs.

#include <errno.h>
#include <string.h>

#include "icv_assert.h"
#include "iso2022kr.h"

namespace {

iso2022kr_shift &target_state(generic_state *st) {
    return static_cast<iso2022kr_udata *>(st->to_enc_udata)->now;
}

bool is_pair(uint32_t inc) {
    return (inc >> 8) - 0xA1 < 94 && (inc & 0xFF) - 0xA1 < 94;
}

} // namespace

int output_iso2022kr_char(generic_state *st, uint32_t inc, unsigned char *out,
                          size_t outbytesleft) {
    iso2022kr_shift &state = target_state(st);
    if (inc < 0x80) {
        size_t need = state.shifted ? 2 : 1;
        if (need > outbytesleft) {
            st->error = E2BIG;
            return 0;
        }
        unsigned char *p = out;
        if (state.shifted)
            *p++ = ISO2022KR_SI;
        *p = (unsigned char)inc;
        state.shifted = false;
        return (int)need;
    }
    // ucs4_to_iso2022kr_inc gives nothing but ASCII and KS X 1001 pairs.
    ICV_ASSERT(is_pair(inc));
    size_t need = (state.designated ? 0 : sizeof ISO2022KR_DESIGNATOR) +
                  (state.shifted ? 0 : 1) + 2;
    if (need > outbytesleft) {
        st->error = E2BIG;
        return 0;
    }
    unsigned char *p = out;
    if (!state.designated) {
        memcpy(p, ISO2022KR_DESIGNATOR, sizeof ISO2022KR_DESIGNATOR);
        p += sizeof ISO2022KR_DESIGNATOR;
    }
    if (!state.shifted)
        *p++ = ISO2022KR_SO;
    *p++ = (unsigned char)(inc >> 8 & 0x7F);
    *p = (unsigned char)(inc & 0x7F);
    state.designated = true;
    state.shifted = true;
    return (int)need;
}

int reset_iso2022kr_output(generic_state *st, unsigned char *out,
                           size_t outbytesleft) {
    iso2022kr_shift &state = target_state(st);
    if (!state.shifted)
        return 0;
    if (outbytesleft < 1) {
        st->error = E2BIG;
        return 0;
    }
    out[0] = ISO2022KR_SI;
    state.shifted = false;
    return 1;
}
