// The library checks what it loads and what the modules do: modules of the
// tests' own with one fault each show that each check holds.

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "icv.h"
#include "module_folder.h"

namespace {

icv_t const FAILED = (icv_t)-1;

bool mentions(const char *what) { return std::string(icv_last_error()).find(what) != std::string::npos; }

struct load_case {
    const char *module;  // null for a file that is no shared object
    const char *message; // a part of icv_last_error()
    friend void PrintTo(const load_case &c, std::ostream *os) {
        *os << (c.module ? c.module : "no shared object");
    }
};

class unusable_modules : public testing::TestWithParam<load_case> {};

TEST_P(unusable_modules, are_refused_at_open) {
    module_folder f;
    if (GetParam().module != nullptr) {
        f.link("BAD%UCS-4BE.so", GetParam().module);
    } else {
        f.write("BAD%UCS-4BE.so", "not a shared object\n");
        ASSERT_EQ(chmod((f.path + "/BAD%UCS-4BE.so").c_str(), 0644), 0);
    }
    errno = 0;
    EXPECT_EQ(icv_open("UCS-4BE", "BAD"), FAILED);
    EXPECT_EQ(errno, ELIBBAD);
    EXPECT_TRUE(mentions(GetParam().message)) << icv_last_error();
}

INSTANTIATE_TEST_SUITE_P(faults, unusable_modules, testing::Values(
    load_case{TOY_BAD_VERSION_MODULE, "_lib_version is 2, not 1"},
    load_case{TOY_NO_CTL_MODULE, "no entry point _icv_iconvctl"},
    load_case{nullptr, "cannot load the module"}));

struct call_case {
    const char *module;
    const char *name; // the module's file name in the folder
    const char *to, *from;
    friend void PrintTo(const call_case &c, std::ostream *os) { *os << c.module; }
};

class misbehaving_modules : public testing::TestWithParam<call_case> {};

TEST_P(misbehaving_modules, fail_with_eio_and_the_conversion_is_refused_from_then_on) {
    const call_case &c = GetParam();
    module_folder f;
    f.link(c.name, c.module);
    f.link("TOY%UCS-4BE.so", TOY_SOURCE_MODULE);
    f.link("UCS-4BE%TOY.so", TOY_TARGET_MODULE);
    icv_t cd = icv_open(c.to, c.from);
    ASSERT_NE(cd, FAILED) << icv_last_error();
    char input[] = "ABC";
    char out[64];
    char *in = input, *o = out;
    size_t in_left = 3, o_left = sizeof out;
    errno = 0;
    EXPECT_EQ(icv(cd, &in, &in_left, &o, &o_left), (size_t)-1);
    EXPECT_EQ(errno, EIO);
    EXPECT_TRUE(mentions("broke its contract")) << icv_last_error();
    // The caller's pointers are left where they were.
    EXPECT_EQ(in, input);
    EXPECT_EQ(in_left, 3u);
    EXPECT_EQ(o, out);
    EXPECT_EQ(o_left, sizeof out);
    errno = 0;
    EXPECT_EQ(icv(cd, &in, &in_left, &o, &o_left), (size_t)-1);
    EXPECT_EQ(errno, EIO);
    unsigned flags;
    EXPECT_EQ(icv_get_flags(cd, &flags), -1);
    EXPECT_EQ(icv_close(cd), 0);
}

INSTANTIATE_TEST_SUITE_P(faults, misbehaving_modules, testing::Values(
    call_case{TOY_BACKWARDS_MODULE, "BAD%UCS-4BE.so", "UCS-4BE", "BAD"},
    call_case{TOY_OVERCLAIM_MODULE, "BAD%UCS-4BE.so", "UCS-4BE", "BAD"},
    call_case{TOY_OUT_PAST_MODULE, "UCS-4BE%BAD.so", "BAD", "UCS-4BE"},
    call_case{TOY_NO_ERRNO_MODULE, "BAD%UCS-4BE.so", "UCS-4BE", "BAD"}));

TEST(opening, without_a_module_of_the_pair_fails_with_einval) {
    module_folder f;
    f.link("EUC-KR%UCS-4BE.so", ICV_EUCKR_MODULE);
    errno = 0;
    // The reverse module does not make a pair reversible.
    EXPECT_EQ(icv_open("EUC-KR", "UCS-4BE"), FAILED);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(mentions("no module converts UCS-4BE to EUC-KR")) << icv_last_error();
    // Nor is anything chained through UCS-4BE.
    f.link("UCS-4BE%TOY.so", TOY_TARGET_MODULE);
    EXPECT_EQ(icv_open("TOY", "EUC-KR"), FAILED);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(mentions("no module converts EUC-KR to TOY")) << icv_last_error();
    EXPECT_EQ(icv_open("UCS-4BE", "UCS-4BE"), FAILED);
    EXPECT_EQ(icv_open("UCS-4BE", nullptr), FAILED);
    EXPECT_EQ(errno, EINVAL);
}

TEST(opening, a_module_file_by_path_checks_it_as_well) {
    icv_t cd = icv_open_module(ICV_EUCKR_MODULE);
    ASSERT_NE(cd, FAILED) << icv_last_error();
    EXPECT_NE(icv_module_symbol(cd, "_icv_iconvstr"), nullptr);
    EXPECT_EQ(icv_module_symbol(cd, "no_such_symbol"), nullptr);
    EXPECT_NE(icv_module_handle(cd), nullptr);
    icv_close(cd);
    errno = 0;
    EXPECT_EQ(icv_open_module(TOY_BAD_VERSION_MODULE), FAILED);
    EXPECT_EQ(errno, ELIBBAD);
}

TEST(calls, on_no_conversion_fail_with_ebadf) {
    char buf[4], *p = buf;
    size_t n = 0;
    for (icv_t cd : {(icv_t) nullptr, FAILED}) {
        errno = 0;
        EXPECT_EQ(icv(cd, &p, &n, &p, &n), (size_t)-1);
        EXPECT_EQ(errno, EBADF);
        errno = 0;
        EXPECT_EQ(icv_close(cd), -1);
        EXPECT_EQ(errno, EBADF);
        int v;
        errno = 0;
        EXPECT_EQ(icv_ctl(cd, ICVCTL_GET_FLAGS, &v), -1);
        EXPECT_EQ(errno, EBADF);
    }
}

TEST(calls, converting_without_an_output_buffer_fail_with_efault) {
    icv_t cd = icv_open("UCS-4BE", "EUC-KR");
    ASSERT_NE(cd, FAILED);
    char input[] = "A";
    char *in = input;
    size_t left = 1, room = 8;
    errno = 0;
    EXPECT_EQ(icv(cd, &in, &left, nullptr, &room), (size_t)-1);
    EXPECT_EQ(errno, EFAULT);
    EXPECT_EQ(icv(cd, &in, nullptr, nullptr, nullptr), (size_t)-1);
    // A reset needs neither.
    EXPECT_EQ(icv(cd, nullptr, nullptr, nullptr, nullptr), 0u);
    icv_close(cd);
}

TEST(module_folder_choice, the_interface_wins_over_the_variable_over_the_install) {
    char dir[4096];
    ASSERT_EQ(icv_get_module_dir(dir, sizeof dir), 0);
    EXPECT_EQ(std::string(dir), ICV_REAL_MODULE_DIR) << "the build tree mirrors the install";
    setenv("ICV_MODULE_PATH", "/from/the/variable", 1);
    ASSERT_EQ(icv_get_module_dir(dir, sizeof dir), 0);
    EXPECT_STREQ(dir, "/from/the/variable");
    ASSERT_EQ(icv_set_module_dir("/from/the/interface"), 0);
    ASSERT_EQ(icv_get_module_dir(dir, sizeof dir), 0);
    EXPECT_STREQ(dir, "/from/the/interface");
    icv_set_module_dir(nullptr);
    unsetenv("ICV_MODULE_PATH");
    ASSERT_EQ(icv_get_module_dir(dir, sizeof dir), 0);
    EXPECT_EQ(std::string(dir), ICV_REAL_MODULE_DIR);
    errno = 0;
    EXPECT_EQ(icv_get_module_dir(dir, 3), -1);
    EXPECT_EQ(errno, ERANGE);
}

} // namespace
