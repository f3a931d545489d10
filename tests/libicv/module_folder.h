#ifndef MODULE_FOLDER_H
#define MODULE_FOLDER_H

// A module folder made for one test: module files linked under the names
// the library looks for, alias files written, all removed at the end.  The
// library uses it while the object lives.

#include <string>

struct module_folder {
    std::string path;
    module_folder();
    ~module_folder();
    module_folder(const module_folder &) = delete;
    module_folder &operator=(const module_folder &) = delete;
    void link(const std::string &name, const std::string &target) const;
    void write(const std::string &name, const std::string &content) const;
};

// The real modules of the build (and their alias files).
std::string real_module(const std::string &file);

#endif
