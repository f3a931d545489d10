// Modules side by side in one process.  Modules export descriptors of the
// same names with different contents (EUC-KR%UCS-4BE's euckr_desc carries
// the placeholder reverse table), and all export the same entry points and
// engine.  Loaded one after another with RTLD_GLOBAL, in either order,
// each module must still reach its own descriptors, tables and engine:
// it converts exactly as when it is loaded alone.
//
// Each loading runs in a child process of its own, since a module once
// loaded stays bound as it was; this program itself loads no module.

#include <dlfcn.h>
#include <errno.h>
#include <string.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "module_registry.h"

namespace {

// The target descriptor of a module's handle is its exported one; that of an
// identity is a second object of the module with the same contents, so that
// the engine maps every character read instead of writing it unchanged.
bool own_target(const module_api &a, const registered_module &m, const enc_desc *to) {
    const void *exported = a.symbol(m.to_desc.c_str());
    if (m.from_desc != m.to_desc)
        return to == exported;
    Dl_info where{}, module{};
    return to != exported && dladdr(to, &where) != 0 && dladdr(exported, &module) != 0 &&
           where.dli_fbase == module.dli_fbase && memcmp(to, exported, sizeof *to) == 0;
}

// Everything a caller sees of the module's conversions of its fixtures,
// and what is wrong with its binding, as text.
std::string exercise(const module_api &a, const registered_module &m) {
    std::string seen;
    for (uint32_t flags : {0u, (uint32_t)ICVF_HEX_ILLEGAL, (uint32_t)ICVF_HEX_NONID,
                           (uint32_t)ICVF_UNHEX_ILLEGAL, (uint32_t)ICVF_SUBST_ILLEGAL}) {
        for (const std::string &text : fixtures_of(m).texts) {
            void *cd = a.open_attr((int)flags, nullptr);
            auto *st = static_cast<generic_state *>(cd);
            if (st->from_enc != a.symbol(m.from_desc.c_str()) || !own_target(a, m, st->to_enc))
                seen += "[bound to another module's descriptors]";
            std::string out(96 * text.size() + 64, '\0');
            const char *in = text.data();
            size_t left = text.size(), room = out.size();
            char *o = out.data();
            size_t r = a.iconv(cd, &in, &left, &o, &room);
            seen += std::to_string(r) + "/" + std::to_string(r == (size_t)-1 ? errno : 0) + "/" +
                    std::to_string(left) + ":";
            a.iconv(cd, nullptr, nullptr, &o, &room);
            seen += out.substr(0, out.size() - room) + "|";
            a.close(cd);
            size_t in_len = text.size(), out_len = out.size();
            r = a.iconvstr(text.data(), &in_len, out.data(), &out_len, (int)(flags & 3));
            seen += std::to_string(r) + "/" + std::to_string(in_len) + ":" +
                    out.substr(0, out.size() - out_len) + "|";
        }
    }
    return seen;
}

// In a child process: loads `order` (indexes into the registry), each
// module's symbols made global before the next is loaded when `global`,
// then exercises each; returns what each one showed, by name.
std::map<std::string, std::string> run_loaded(const std::vector<size_t> &order, bool global) {
    const std::vector<registered_module> &modules = registered_modules();
    for (size_t i : order)
        fixtures_of(modules[i]); // read before the fork
    int fds[2];
    if (pipe(fds) != 0)
        std::abort();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::vector<module_api> loaded;
        for (size_t i : order) {
            loaded.push_back(module_api::load(modules[i].path.c_str()));
            // A module's own symbols are bound when it is loaded, against
            // what is global then; making it global afterwards is what
            // loading it with RTLD_GLOBAL does for every module after it.
            if (global && (!dlopen(modules[i].path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL) ||
                           !dlsym(RTLD_DEFAULT, "_icv_iconv")))
                _exit(2);
        }
        std::string report;
        for (size_t k = 0; k < order.size(); ++k) {
            std::string seen = exercise(loaded[k], modules[order[k]]);
            report += modules[order[k]].name + '\n' + std::to_string(seen.size()) + '\n' + seen;
        }
        for (size_t done = 0; done < report.size();) {
            ssize_t n = write(fds[1], report.data() + done, report.size() - done);
            if (n <= 0)
                _exit(3);
            done += (size_t)n;
        }
        _exit(0);
    }
    close(fds[1]);
    std::string report;
    char buf[65536];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        report.append(buf, (size_t)n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    std::map<std::string, std::string> seen;
    for (size_t at = 0; at < report.size();) {
        size_t nl = report.find('\n', at), nl2 = report.find('\n', nl + 1);
        std::string name = report.substr(at, nl - at);
        size_t len = std::stoul(report.substr(nl + 1, nl2 - nl - 1));
        seen[name] = report.substr(nl2 + 1, len);
        at = nl2 + 1 + len;
    }
    return seen;
}

TEST(SideBySide, EveryModuleConvertsAsAloneWhenAllAreLoadedGloballyInEitherOrder) {
    const std::vector<registered_module> &modules = registered_modules();
    ASSERT_GE(modules.size(), 2u);
    std::map<std::string, std::string> alone;
    for (size_t i = 0; i < modules.size(); ++i) {
        std::map<std::string, std::string> one = run_loaded({i}, false);
        alone[modules[i].name] = one[modules[i].name];
        EXPECT_EQ(alone[modules[i].name].find("[bound"), std::string::npos) << modules[i].name;
    }
    std::vector<size_t> forward, backward;
    for (size_t i = 0; i < modules.size(); ++i) {
        forward.push_back(i);
        backward.insert(backward.begin(), i);
    }
    for (const auto &order : {forward, backward}) {
        std::map<std::string, std::string> together = run_loaded(order, true);
        std::string first_loaded = modules[order[0]].name;
        for (const registered_module &m : modules) {
            SCOPED_TRACE(m.name + " loaded globally after " + first_loaded + " and the rest");
            EXPECT_EQ(together[m.name].find("[bound"), std::string::npos);
            // Equal texts; on a mismatch the first difference, not the whole.
            const std::string &a = alone[m.name], &b = together[m.name];
            size_t diff = 0;
            while (diff < a.size() && diff < b.size() && a[diff] == b[diff])
                ++diff;
            EXPECT_TRUE(a == b) << "differs from the module alone at " << diff << ": "
                                << testing::PrintToString(a.substr(diff, 40)) << " vs "
                                << testing::PrintToString(b.substr(diff, 40));
        }
    }
}

} // namespace
