// What the loader opens before it trusts it: alias files and modules that
// are not regular files must not block or load, modules that others could
// have replaced are refused before they run, and running out of file
// descriptors is told as such.

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "icv.h"
#include "module_folder.h"

namespace {

icv_t const FAILED = (icv_t)-1;
constexpr int BLOCKED = -1;

bool mentions(const char *what) { return std::string(icv_last_error()).find(what) != std::string::npos; }

// Runs fn in a child process that an alarm ends if it blocks; gives fn's
// result (an errno value, 0 for success), or BLOCKED.
int in_child(const std::function<int()> &fn) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        _exit(fn());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return BLOCKED;
    return WIFEXITED(status) ? WEXITSTATUS(status) : BLOCKED;
}

// 0 when the pair opens, else errno.
int open_result(const char *to, const char *from) {
    errno = 0;
    icv_t cd = icv_open(to, from);
    if (cd == FAILED)
        return errno ? errno : 255;
    icv_close(cd);
    return 0;
}

int open_module_result(const std::string &path) {
    errno = 0;
    icv_t cd = icv_open_module(path.c_str());
    if (cd == FAILED)
        return errno ? errno : 255;
    icv_close(cd);
    return 0;
}

// A copy of a module file (a regular file of its own, not a link), mode 0755.
void copy_module(const std::string &from, const std::string &to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    out.close();
    ASSERT_TRUE(out.good()) << to;
    ASSERT_EQ(chmod(to.c_str(), 0755), 0) << to;
}

TEST(non_regular_files, an_alias_file_that_is_a_fifo_is_skipped_without_blocking) {
    module_folder f;
    f.link("EUC-KR%UCS-4BE.so", ICV_EUCKR_MODULE);
    ASSERT_EQ(mkfifo((f.path + "/A.aliases").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((f.path + "/B.aliases").c_str(), 0755), 0);
    f.write("C.aliases", "EUC-KR MINE\n");
    EXPECT_EQ(in_child([] { return open_result("UCS-4BE", "MINE"); }), 0);
    EXPECT_EQ(in_child([] {
                  errno = 0;
                  int r = icv_list_encodings([](unsigned, const char *const *, void *) { return 0; },
                                             nullptr);
                  return r == 0 ? 0 : errno;
              }),
              0);
}

TEST(non_regular_files, a_module_that_is_not_a_regular_file_is_refused_without_blocking) {
    const struct {
        const char *kind;
        std::function<void(const std::string &)> make;
    } cases[] = {
        {"fifo", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0755), 0); }},
        {"folder", [](const std::string &p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }},
        {"device", [](const std::string &p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        module_folder f;
        std::string path = f.path + "/BAD%UCS-4BE.so";
        c.make(path);
        ASSERT_EQ(in_child([] { return open_result("UCS-4BE", "BAD"); }), ELIBBAD);
        EXPECT_EQ(in_child([&] { return open_module_result(path); }), ELIBBAD);
        // Known not to block: the message, which the parent sees.
        EXPECT_EQ(open_result("UCS-4BE", "BAD"), ELIBBAD);
        EXPECT_TRUE(mentions("not a regular file")) << icv_last_error();
    }
}

TEST(non_regular_files, a_module_folder_that_is_a_fifo_is_refused_without_blocking) {
    module_folder f;
    std::string fifo = f.path + "/folder";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0755), 0);
    ASSERT_EQ(icv_set_module_dir(fifo.c_str()), 0);
    EXPECT_EQ(in_child([] { return open_result("UCS-4BE", "EUC-KR"); }), EINVAL);
}

// Each case makes the module file, its folder, or the folder of the file a
// link leads to untrustworthy in one way.
struct trust_case {
    const char *what;
    bool linked;      // the module folder holds a link to a file elsewhere
    bool root_only;   // needs root to give the file away
    std::function<int(const std::string &folder, const std::string &file)> spoil;
    const char *message;
    friend void PrintTo(const trust_case &c, std::ostream *os) { *os << c.what; }
};

const trust_case TRUST_CASES[] = {
    {"file writable by its group", false, false,
     [](const std::string &, const std::string &m) { return chmod(m.c_str(), 0775); }, "writable"},
    {"file writable by others", false, false,
     [](const std::string &, const std::string &m) { return chmod(m.c_str(), 0757); }, "writable"},
    {"folder writable by its group", false, false,
     [](const std::string &d, const std::string &) { return chmod(d.c_str(), 0770); }, "writable"},
    {"folder writable by others", false, false,
     [](const std::string &d, const std::string &) { return chmod(d.c_str(), 01777); }, "writable"},
    {"linked file writable by others", true, false,
     [](const std::string &, const std::string &m) { return chmod(m.c_str(), 0757); }, "writable"},
    {"linked file's folder writable by its group", true, false,
     [](const std::string &d, const std::string &) { return chmod(d.c_str(), 0770); }, "writable"},
    {"file owned by another user", false, true,
     [](const std::string &, const std::string &m) { return chown(m.c_str(), 65534, 65534); }, "owned by"},
    {"folder owned by another user", false, true,
     [](const std::string &d, const std::string &) { return chown(d.c_str(), 65534, 65534); }, "owned by"},
    {"linked file owned by another user", true, true,
     [](const std::string &, const std::string &m) { return chown(m.c_str(), 65534, 65534); }, "owned by"},
};

class untrusted_modules : public testing::TestWithParam<trust_case> {};

TEST_P(untrusted_modules, are_refused_before_they_are_loaded) {
    const trust_case &c = GetParam();
    if (c.root_only && geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    module_folder f, elsewhere;
    const module_folder &holder = c.linked ? elsewhere : f;
    icv_set_module_dir(f.path.c_str());
    std::string file = holder.path + "/TOY%UCS-4BE.so";
    copy_module(TOY_SOURCE_MODULE, file);
    if (c.linked)
        f.link("TOY%UCS-4BE.so", file);
    // The same file as it is opens: only the spoiling is refused.
    ASSERT_EQ(open_result("UCS-4BE", "TOY"), 0) << icv_last_error();
    ASSERT_EQ(c.spoil(holder.path, file), 0);
    unsetenv("ICV_TOY_CONSTRUCTED");
    EXPECT_EQ(open_result("UCS-4BE", "TOY"), EACCES);
    EXPECT_TRUE(mentions(c.message)) << icv_last_error();
    EXPECT_EQ(open_module_result(f.path + "/TOY%UCS-4BE.so"), EACCES);
    EXPECT_TRUE(mentions(c.message)) << icv_last_error();
    // Loading would have run its constructor (a copy is a module of its
    // own, not the one already loaded).
    EXPECT_EQ(getenv("ICV_TOY_CONSTRUCTED"), nullptr);
    chmod(holder.path.c_str(), 0700);
    chown(holder.path.c_str(), geteuid(), getegid());
}

INSTANTIATE_TEST_SUITE_P(table, untrusted_modules, testing::ValuesIn(TRUST_CASES));

TEST(untrusted_modules, a_copy_that_nobody_else_can_change_loads_and_runs) {
    module_folder f;
    copy_module(TOY_SOURCE_MODULE, f.path + "/TOY%UCS-4BE.so");
    ASSERT_EQ(chmod((f.path + "/TOY%UCS-4BE.so").c_str(), 0500), 0);
    unsetenv("ICV_TOY_CONSTRUCTED");
    EXPECT_EQ(open_result("UCS-4BE", "TOY"), 0) << icv_last_error();
    EXPECT_NE(getenv("ICV_TOY_CONSTRUCTED"), nullptr) << "the check saw another file";
}

// With every descriptor taken (free of them left), the result of fn.
int short_of_descriptors(int free, const std::function<int()> &fn) {
    return in_child([&] {
        struct rlimit rl = {64, 64};
        if (setrlimit(RLIMIT_NOFILE, &rl) != 0)
            return 254;
        int last = -1;
        for (int fd; (fd = dup(0)) >= 0;)
            last = fd;
        for (int i = 0; i < free; ++i)
            close(last - i);
        return fn();
    });
}

TEST(descriptors, running_out_of_them_fails_with_emfile_not_as_no_such_conversion) {
    const struct {
        const char *what;
        std::function<int()> call;
    } cases[] = {
        {"icv_open by aliases", [] { return open_result("utf8", "euckr"); }},
        {"icv_open of a chain", [] { return open_result("CP949", "EUC-KR"); }},
        {"icv_open_module", [] { return open_module_result(ICV_EUCKR_MODULE); }},
        {"icv_canonical_name", [] {
             char buf[64];
             errno = 0;
             return icv_canonical_name("euckr", buf, sizeof buf) == 0 ? 0 : errno;
         }},
        {"icv_list_encodings", [] {
             errno = 0;
             int r = icv_list_encodings([](unsigned, const char *const *, void *) { return 0; }, nullptr);
             return r == 0 ? 0 : errno;
         }},
    };
    icv_set_module_dir(nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(short_of_descriptors(0, c.call), EMFILE);
        // Each file is closed before the next is opened: one is enough.
        EXPECT_EQ(short_of_descriptors(1, c.call), 0);
    }
}

} // namespace
