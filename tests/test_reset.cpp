// The call without input: pending codes written out all or nothing, then the
// handle back in its initial state.

#include <gtest/gtest.h>

#include "module_api.h"

namespace {

// A handle restoring "IL--" escapes, left with "I", "L", "-" pending.
struct pending_handle : handle {
    // "IL-" is a proper prefix of "IL--", so the three codes are consumed but can be neither
    // written nor restored yet. A constructor cannot use ASSERT_ macros, which return from the
    // function, so a wrong starting state aborts the program.
    pending_handle() : handle(ICVF_UNHEX_ILLEGAL) {
        call_result r = iconv_call(cd, {'I', 'L', '-'}, 64);
        if (r.result != 0 || r.consumed != 3 || !r.output.empty() || state()->esc_buf_len != 3)
            std::abort();
    }
};

// Passes a pointer to a null input pointer, the other spelling of a call without input. The count
// of 99 belongs to no buffer and must have no effect. Eight bytes of 0x5A beyond the stated room
// reveal a write past it.
call_result reset_with_room(void *cd, size_t room, bool null_count = false) {
    const module_api &m = module_api::get();
    std::vector<char> out(room + 8, 0x5A);
    char *o = out.data();
    size_t o_left = room;
    const char *no_input = nullptr;
    size_t in_left = 99;
    errno = 0;
    size_t r = m.iconv(cd, &no_input, null_count ? nullptr : &in_left, &o, &o_left);
    call_result c{r, errno, 0, bytes(out.begin(), out.begin() + (long)(room - o_left)), false};
    for (size_t i = room; i < out.size(); ++i)
        c.overrun |= out[i] != 0x5A;
    return c;
}

// Covers both ways to give no output: a null argument and a pointer to a null pointer.
TEST(Reset, WithoutOutputBufferKeepsPendingCodes) {
    pending_handle h;
    const module_api &m = module_api::get();
    EXPECT_EQ(m.iconv(h.cd, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(h.state()->esc_buf_len, 3);
    char *null_out = nullptr;
    size_t room = 64;
    EXPECT_EQ(m.iconv(h.cd, nullptr, nullptr, &null_out, &room), 0u);
    EXPECT_EQ(h.state()->esc_buf_len, 3);
    EXPECT_EQ(room, 64u);
}

TEST(Reset, NothingPendingWritesNothingEvenWithoutRoom) {
    handle h;
    call_result r = reset_with_room(h.cd, 0);
    EXPECT_EQ(r.result, 0u);
    EXPECT_TRUE(r.output.empty());
}

// Three pending codes need 12 bytes. Room for 8 would hold two of them, yet none is written and
// all three stay pending.
TEST(Reset, WritesPendingCodesAllOrNothing) {
    pending_handle h;
    call_result small = reset_with_room(h.cd, 8);
    EXPECT_EQ(small.result, (size_t)-1);
    EXPECT_EQ(small.err, E2BIG);
    EXPECT_TRUE(small.output.empty());
    EXPECT_FALSE(small.overrun);
    EXPECT_EQ(h.state()->esc_buf_len, 3);

    // A failed reset must not poison the next one.
    call_result enough = reset_with_room(h.cd, 12);
    EXPECT_EQ(enough.result, 0u);
    EXPECT_EQ(enough.output, ucs4be_text("IL-"));
    EXPECT_EQ(h.state()->esc_buf_len, 0);
    EXPECT_EQ(h.state()->error, 0);

    // The successful reset emptied the buffer, so a second one has nothing to repeat.
    call_result again = reset_with_room(h.cd, 12);
    EXPECT_EQ(again.result, 0u);
    EXPECT_TRUE(again.output.empty());
}

TEST(Reset, AcceptsANullInputCount) {
    pending_handle h;
    call_result r = reset_with_room(h.cd, 64, true);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.output, ucs4be_text("IL-"));
}

TEST(Reset, NullHandleIsEbadf) {
    const module_api &m = module_api::get();
    errno = 0;
    EXPECT_EQ(m.iconv(nullptr, nullptr, nullptr, nullptr, nullptr), (size_t)-1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
