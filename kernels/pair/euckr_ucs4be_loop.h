#ifndef EUCKR_UCS4BE_LOOP_H
#define EUCKR_UCS4BE_LOOP_H

// The operations of EUC-KR -> UCS-4BE: the loop template with the EUC-KR
// reader, the dense index and the UCS-4BE writer called directly, so the
// compiler can inline them, plus a bulk step that converts runs of plain
// characters (ASCII and mapped pairs) without the per-turn bookkeeping, with
// a kernel for the machine's CPU level (euckr_ucs4be_kernel.h).

#include "conversion_loop.h"
#include "euckr.h"
#include "euckr_index.h"
#include "euckr_read.h"
#include "euckr_ucs4be_kernel.h"
#include "ucs4be.h"
#include "ucs4be_write.h"

namespace {

struct euckr_ucs4be_ops {
    static constexpr bool general = false;

    static int read(generic_state *st, const unsigned char *in, size_t left, uint32_t *inc) {
        return read_euckr_bytes(st, in, left, inc);
    }
    static int inc_to_ucs4(generic_state *, uint32_t *ucs4, size_t *len, uint32_t inc) {
        uint32_t value = inc < 0x80 ? inc : euckr_index_lookup(inc >> 8, inc);
        if (value == 0 && inc != 0)
            return 0;
        *ucs4 = value;
        *len = 4;
        return 4;
    }
    static int ucs4_to_inc(generic_state *, uint32_t *out, const uint32_t *ucs4, size_t len) {
        ICV_ASSERT_IN(len == sizeof(unsigned), "dummy_ucs4_to_inc");
        *out = *ucs4;
        return 4;
    }
    // All or nothing, like the engine's output stage over output_ucs4_char.
    static void output(generic_state *st, const uint32_t *incs, size_t len, cursor &c) {
        size_t n = len / 4;
        if (n == 0)
            return;
        settle_ucs4be_target(st);
        if (c.out_left < n * 4) {
            st->error = E2BIG;
            return;
        }
        for (size_t i = 0; i < n; ++i)
            store_ucs4be(c.out + 4 * i, incs[i]);
        c.out += n * 4;
        c.out_left -= n * 4;
    }

    // Converts plain characters until one needs a full turn, with the
    // kernel of this machine's CPU level.
    static void bulk(generic_state *st, cursor &c) {
        bulk_span s{c.in, c.in + c.in_left, c.out, c.out_left, st->via_iconvstr != 0};
        EUCKR_UCS4BE_KERNEL(s);
        if (s.out != c.out) {
            settle_ucs4be_target(st);
            st->saved_bytes_len = 0;
        }
        c.in_left -= (size_t)(s.in - c.in);
        c.in = s.in;
        c.out = s.out;
        c.out_left = s.room;
    }
};

} // namespace

using icv_own_loop_ops = euckr_ucs4be_ops;

#endif
