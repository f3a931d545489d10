#ifndef ICV_HOST_H
#define ICV_HOST_H

// A small stand-in for a host's iconv facility: finds the module for a pair
// of encodings, "<FROM>%<TO>.so" in a module folder, and looks up its entry
// points by name.

#include <stddef.h>

#include <string>

struct icv_module {
    void *dl = nullptr;
    std::string path;
    void *(*open)(void) = nullptr;
    void *(*open_attr)(int, void *) = nullptr;
    size_t (*iconv)(void *, const char **, size_t *, char **, size_t *) = nullptr;
    void (*close)(void *) = nullptr;
    size_t (*iconvstr)(const char *, size_t *, char *, size_t *, int) = nullptr;
    int (*iconvctl)(void *, int, void *) = nullptr;
    const int *lib_version = nullptr;
};

// Whether a name can be an encoding name: letters, digits, '-', '_', '.',
// ':' and '+', not starting with '.', so it cannot reach outside the folder.
bool icv_valid_encoding_name(const std::string &name);

// The module's file name for a pair.
std::string icv_module_file(const std::string &from, const std::string &to);

// Loads the module for FROM -> TO from `dir`.  On failure returns false and
// says why in `error`; `m` is then unloaded.
bool icv_module_load(icv_module &m, const std::string &dir, const std::string &from,
                     const std::string &to, std::string &error);
void icv_module_unload(icv_module &m);

// The folder of the running executable, or "" when it cannot be found.
std::string icv_executable_dir();

#endif
