// Null arguments the entry points accept, and the ones they refuse.

#include <errno.h>
#include <gtest/gtest.h>

#include "module_api.h"

namespace {

TEST(NullArguments, NullHandleIsRefusedWithEbadf) {
    const module_api &m = module_api::get();
    const char *in = "A";
    size_t left = 1, room = 8;
    char out[8], *o = out;
    errno = 0;
    EXPECT_EQ(m.iconv(nullptr, &in, &left, &o, &room), FAIL);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(left, 1u);
    int v = 0;
    errno = 0;
    EXPECT_EQ(m.iconvctl(nullptr, ICVCTL_GET_FLAGS, &v), -1);
    EXPECT_EQ(errno, EBADF);
}

// Nothing to convert: the call never needs the output, so null output
// arguments are fine.
TEST(NullArguments, NoInputLeftNeedsNoOutput) {
    const module_api &m = module_api::get();
    handle h;
    const char *text = "A", *in = text;
    size_t left = 0;
    char *null_out = nullptr;
    errno = 5;
    EXPECT_EQ(m.iconv(h.cd, &in, &left, nullptr, nullptr), 0u);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(m.iconv(h.cd, &in, &left, &null_out, nullptr), 0u);
    EXPECT_EQ(in, text);
    EXPECT_EQ(left, 0u);
}

// The same with codes held for an escape whose restoring flags have been
// cleared since: they wait for a call with input or the flush, through the
// module's entry point and through the engine's alike.
TEST(NullArguments, NoInputLeftNeedsNoOutputWithCodesHeld) {
    const module_api &m = module_api::get();
    for (bool engine : {false, true}) {
        handle h(ICVF_UNHEX_ILLEGAL);
        ASSERT_EQ(iconv_call(h.cd, {'a', 'I', 'L', '-'}, 64).output, ucs4be_text("a"));
        int none = 0;
        ASSERT_EQ(m.iconvctl(h.cd, ICVCTL_SET_FLAGS, &none), 0);
        const char *text = "x", *in = text;
        size_t left = 0;
        char *null_out = nullptr;
        for (char **out : {static_cast<char **>(nullptr), &null_out}) {
            errno = 5;
            size_t r = engine ? m.generic_iconv(h.state(),
                                                reinterpret_cast<const unsigned char **>(&in),
                                                &left, reinterpret_cast<unsigned char **>(out),
                                                nullptr)
                              : m.iconv(h.cd, &in, &left, out, nullptr);
            EXPECT_EQ(r, 0u) << (engine ? "engine" : "module");
            EXPECT_EQ(errno, 0);
        }
        EXPECT_EQ(in, text);
        EXPECT_EQ(h.state()->esc_buf_len, 3);
        EXPECT_EQ(flush_call(h.cd, 64).output, ucs4be_text("IL-"));
    }
}

// Without input the call is a reset; without an output buffer it writes
// nothing and keeps what is pending; the count of input is not read.
TEST(NullArguments, ResetWithoutOutputKeepsPendingCodes) {
    const module_api &m = module_api::get();
    handle h(ICVF_UNHEX_ILLEGAL);
    iconv_call(h.cd, {'I', 'L', '-'}, 64);
    ASSERT_EQ(h.state()->esc_buf_len, 3);
    const char *null_in = nullptr;
    char *null_out = nullptr;
    size_t room = 64;
    EXPECT_EQ(m.iconv(h.cd, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(m.iconv(h.cd, &null_in, nullptr, &null_out, &room), 0u);
    EXPECT_EQ(h.state()->esc_buf_len, 3);
    EXPECT_EQ(room, 64u);
    EXPECT_EQ(flush_call(h.cd, 64).output, ucs4be_text("IL-"));
}

// A one-shot conversion of a null buffer converts nothing.
TEST(NullArguments, OneShotOfNoBuffer) {
    const module_api &m = module_api::get();
    size_t in_len = 5, out_len = 8;
    char out[8];
    errno = 0;
    EXPECT_EQ(m.iconvstr(nullptr, &in_len, out, &out_len, 0), 0u);
    EXPECT_EQ(in_len, 5u);
    EXPECT_EQ(out_len, 8u);
    in_len = 0;
    EXPECT_EQ(m.iconvstr("A", &in_len, nullptr, &out_len, 0), 0u);
    EXPECT_EQ(out_len, 8u);
}

} // namespace
