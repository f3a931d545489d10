// The call without input: pending codes are written out, then both
// encodings return to their initial state.

#include <errno.h>

#include "generic_internal.h"

// Each source inc gives exactly one target inc, so out needs room for len / 4 of them. Both
// lengths count bytes: three incs come in as len 12 and leave *out_len at 12. There is no
// replacement policy here; a code that fails to convert stops the process, so callers pass only
// codes the target can represent.
int incs_to_incs(generic_state *st, uint32_t *out, size_t *out_len,
                 const uint32_t *incs, size_t len) {
    uint32_t *pos = out;
    *out_len = 0;
    for (size_t i = 0; i < len / 4; ++i) {
        int ret_len;
        if (st->direct_fn) {
            ret_len = st->direct_fn(pos, incs[i]);
            ICV_ASSERT(ret_len > 0);
            pos += 1;
        } else {
            uint32_t ucs4[UCS4_SCRATCH_CODES];
            size_t ucs4_len = 0;
            ret_len = st->from_enc->inc_to_ucs4(ucs4, &ucs4_len, incs[i]);
            ICV_ASSERT(ret_len > 0);
            ret_len = st->to_enc->ucs4_to_inc(pos, ucs4, ucs4_len);
            ICV_ASSERT(ret_len > 0);
            pos += 1; // one inc for the one code
        }
    }
    *out_len = (size_t)(pos - out) * 4;
    return 1;
}

namespace {

// Writes one pending buffer as target text; false on E2BIG (nothing written).
bool flush_pending(generic_state *st, const uint32_t *codes, uint32_t count,
                   unsigned char **outbuf, size_t *outbytesleft) {
    // With one encoding on both sides the codes already are target incs.
    if (st->from_enc == st->to_enc) {
        generic_output_str(st, codes, count * 4, outbuf, outbytesleft);
    } else {
        uint32_t converted[OUT_AREA_INCS];
        size_t converted_len = 0;
        incs_to_incs(st, converted, &converted_len, codes, count * 4);
        generic_output_str(st, converted, converted_len, outbuf, outbytesleft);
    }
    // The output stage returns nothing, so st->error is the only sign of failure and must have
    // been cleared before the call.
    return st->error != E2BIG;
}

size_t fail_e2big() {
    errno = E2BIG;
    return (size_t)-1;
}

} // namespace

size_t generic_iconv_reset(generic_state *st, unsigned char **outbuf,
                           size_t *outbytesleft) {
    const enc_desc *from = st->from_enc;
    const enc_desc *to = st->to_enc;
    if (outbuf != NULL && *outbuf != NULL) {
        // Judge only this reset's writes: an earlier reset that ran out of
        // room left E2BIG behind.
        st->error = 0;
        if (from->restore_udata)
            from->restore_udata(st->from_enc_udata);
        if (st->esc_buf_len > 0) {
            if (!flush_pending(st, st->esc_buf, (uint32_t)st->esc_buf_len, outbuf,
                               outbytesleft))
                return fail_e2big();
            st->esc_buf_len = 0;
        }
        if (st->compose_buf_len > 0) {
            ICV_ASSERT(st->from_enc != st->to_enc);
            if (!flush_pending(st, st->compose_buf, st->compose_buf_len, outbuf,
                               outbytesleft))
                return fail_e2big();
            st->compose_buf_len = 0;
        }
        if (to->reset) {
            int r = to->reset(st, *outbuf, *outbytesleft);
            if (st->error == E2BIG)
                return fail_e2big();
            *outbuf += r;
            *outbytesleft -= (size_t)r;
        }
    }
    st->error = 0;
    st->signature_pending = st->drop_signature;
    if (from->init_udata)
        from->init_udata(&st->from_enc_udata);
    if (to->init_udata)
        to->init_udata(&st->to_enc_udata);
    return 0;
}
