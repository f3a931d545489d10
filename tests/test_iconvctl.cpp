// Control requests on a handle.

#include <gtest/gtest.h>

#include "module_api.h"

namespace {

// Hands the request a local copy of the value, so one helper serves requests that read the
// argument and those that write it. The copy goes back through report even when the call fails.
int ctl(void *cd, int request, int value = 0, int *report = nullptr) {
    int arg = value;
    errno = 0;
    int r = module_api::get().iconvctl(cd, request, &arg);
    if (report)
        *report = arg;
    return r;
}

// All steps run on one handle, so each row starts from the flags the row before it left, and the
// order of rows matters. Setting drop to 1 turns 0 into 0x900, translit then adds 0x4000 to make
// 0x4900, and clearing translit leaves 0x900 again. Translit is set with 2 but reads back as 1.
TEST(IconvCtl, RequestsInSequence) {
    handle h;
    const struct {
        int request, value;
        int reported; // what a reporting request writes
        uint32_t flags_after;
    } steps[] = {
        {ICVCTL_SET_FLAGS, (int)ICVF_DROP_ILLEGAL, 0, ICVF_DROP_ILLEGAL},
        {ICVCTL_GET_DROP, 0, 1, ICVF_DROP_ILLEGAL},
        {ICVCTL_SET_DROP, 0, 0, 0},
        {ICVCTL_GET_DROP, 0, 0, 0},
        {ICVCTL_SET_DROP, 1, 0, 0x900},
        {ICVCTL_GET_FLAGS, 0, 0x900, 0x900},
        {ICVCTL_SET_TRANSLIT, 2, 0, 0x4900},
        {ICVCTL_GET_TRANSLIT, 0, 1, 0x4900},
        {ICVCTL_SET_TRANSLIT, 0, 0, 0x900},
        {ICVCTL_GET_TRANSLIT, 0, 0, 0x900},
        {ICVCTL_SET_FLAGS, (int)0xF00D0001u, 0, 0xF00D0001u},
        {ICVCTL_GET_FLAGS, 0, (int)0xF00D0001u, 0xF00D0001u},
        {ICVCTL_GET_AUX_WORD, 0, 0, 0xF00D0001u},
    };
    for (const auto &s : steps) {
        int reported = 0x7777;
        SCOPED_TRACE(s.request);
        EXPECT_EQ(ctl(h.cd, s.request, s.value, &reported), 0);
        // This leans on the numeric order of the request constants: a request numbered at or below
        // ICVCTL_GET_TRANSLIT has its reported column compared, and for other requests that column
        // is ignored.
        if (s.request <= ICVCTL_GET_TRANSLIT || s.request == ICVCTL_GET_AUX_WORD) {
            EXPECT_EQ(reported, s.reported);
        }
        // Read straight from the handle's state after each step, so a getter that disturbed the
        // flags would show up too.
        EXPECT_EQ(h.state()->flags, s.flags_after);
    }
}

TEST(IconvCtl, UnknownRequestsTouchNothing) {
    // Starting from nonzero flags makes a request that clears them visible.
    handle h(0x42);
    for (int request : {0, 8, -1, 1000}) {
        int arg = 0x1234;
        errno = 0;
        EXPECT_EQ(module_api::get().iconvctl(h.cd, request, &arg), -1);
        EXPECT_EQ(errno, ENOTSUP);
        EXPECT_EQ(arg, 0x1234);
        EXPECT_EQ(h.state()->flags, 0x42u);
    }
}

// The errno tells which check answered: EBADF for the null handle, EINVAL for the null argument,
// not the ENOTSUP that the test above expects for unknown requests.
TEST(IconvCtl, NullHandleOrArgumentIsRefusedFirst) {
    handle h(0x42);
    const module_api &m = module_api::get();
    int arg = 0;
    errno = 0;
    EXPECT_EQ(m.iconvctl(nullptr, 99, &arg), -1);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_EQ(m.iconvctl(h.cd, 99, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    // A known request must also fail without an argument and leave the flags alone.
    EXPECT_EQ(m.iconvctl(h.cd, ICVCTL_SET_FLAGS, nullptr), -1);
    EXPECT_EQ(h.state()->flags, 0x42u);
}

TEST(IconvCtl, ChangedFlagsActFromTheNextCall) {
    handle h;
    bytes bad = {0xB0, 0x41};
    // The failed call must leave the handle usable, since the same bytes go through it again below
    // with other flags.
    EXPECT_EQ(iconv_call(h.cd, bad, 16).err, EILSEQ);
    ctl(h.cd, ICVCTL_SET_FLAGS, ICVF_SUBST_ILLEGAL);
    // One question mark stands for the whole two-byte sequence, not one for each byte.
    EXPECT_EQ(iconv_call(h.cd, bad, 16).output, ucs4be({'?'}));
    flush_call(h.cd, 16); // a flush keeps the flags
    int flags = 0;
    ctl(h.cd, ICVCTL_GET_FLAGS, 0, &flags);
    EXPECT_EQ(flags, (int)ICVF_SUBST_ILLEGAL);
    // ICVF_SKIP_NUL acts only in a one-shot conversion.
    ctl(h.cd, ICVCTL_SET_FLAGS, ICVF_SKIP_NUL);
    // The NUL comes out as a character of its own here, while the one-shot conversion drops it
    // under the same flag.
    EXPECT_EQ(iconv_call(h.cd, {'A', 0}, 16).output, ucs4be({'A', 0}));
}

} // namespace
