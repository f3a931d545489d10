/*
 * Finds the conversion module for a pair of encoding names and fills an icv_module with its entry
 * points. Loading checks the names, builds the path, tests that the file exists and then opens it.
 * A failed step returns false with a message in error, and a module lacking a symbol is unloaded
 * again.
 */
#include "icv_host.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fn follows from the slot, so one helper serves both the functions and the data symbol
// _lib_version.
template <class Fn>
bool find_symbol(icv_module &m, const char *name, Fn &slot, std::string &error) {
    void *sym = dlsym(m.dl, name);
    if (sym == nullptr) {
        error = m.path + ": the module has no entry point " + name;
        return false;
    }
    slot = reinterpret_cast<Fn>(sym);
    return true;
}

} // namespace

bool icv_valid_encoding_name(const std::string &name) {
    if (name.empty() || name.size() > 64 || name[0] == '.')
        return false;
    for (unsigned char ch : name) {
        // Neither '/' nor '%' passes: a name cannot add a directory to the path, and the separator
        // in the file name stays unambiguous.
        bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                  (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' || ch == '.' ||
                  ch == ':' || ch == '+';
        if (!ok)
            return false;
    }
    return true;
}

std::string icv_module_file(const std::string &from, const std::string &to) {
    return from + "%" + to + ".so";
}

bool icv_module_load(icv_module &m, const std::string &dir, const std::string &from,
                     const std::string &to, std::string &error) {
    for (const std::string *name : {&from, &to}) {
        if (!icv_valid_encoding_name(*name)) {
            error = "'" + *name + "' is not a valid encoding name";
            return false;
        }
    }
    // The path always holds a slash, so dlopen takes this very file instead of searching the
    // library path.
    m.path = (dir.empty() ? std::string(".") : dir) + "/" + icv_module_file(from, to);
    struct stat sb;
    if (stat(m.path.c_str(), &sb) != 0) {
        error = "no module converts " + from + " to " + to + " (looked for " + m.path + ")";
        return false;
    }
    // RTLD_NOW makes unresolved symbols fail here, not during a conversion; RTLD_LOCAL keeps the
    // modules' identical entry point names apart.
    m.dl = dlopen(m.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m.dl == nullptr) {
        const char *why = dlerror();
        error = m.path + ": cannot load the module: " + (why ? why : "unknown error");
        return false;
    }
    bool ok = find_symbol(m, "_icv_open", m.open, error) &&
              find_symbol(m, "_icv_open_attr", m.open_attr, error) &&
              find_symbol(m, "_icv_iconv", m.iconv, error) &&
              find_symbol(m, "_icv_close", m.close, error) &&
              find_symbol(m, "_icv_iconvstr", m.iconvstr, error) &&
              find_symbol(m, "_icv_iconvctl", m.iconvctl, error) &&
              find_symbol(m, "_lib_version", m.lib_version, error);
    if (!ok)
        icv_module_unload(m);
    return ok;
}

void icv_module_unload(icv_module &m) {
    if (m.dl)
        dlclose(m.dl);
    // Clearing dl makes a second unload harmless.
    m = icv_module{};
}

std::string icv_executable_dir() {
    char buf[PATH_MAX];
    // readlink adds no terminating NUL, so n gives the string its length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "";
    std::string path(buf, (size_t)n);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}
