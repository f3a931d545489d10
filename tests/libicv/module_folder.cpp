#include "module_folder.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "icv.h"

module_folder::module_folder() {
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/icv-modules-XXXXXX";
    // mkdtemp replaces the six X's in place, so `pattern` holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        abort();
    path = pattern;
    if (icv_set_module_dir(path.c_str()) != 0)
        abort();
}

module_folder::~module_folder() {
    icv_set_module_dir(nullptr);
    if (DIR *d = opendir(path.c_str())) {
        while (struct dirent *e = readdir(d)) {
            std::string name = e->d_name;
            std::string entry = path + "/" + name;
            if (name != "." && name != ".." && unlink(entry.c_str()) != 0)
                rmdir(entry.c_str());
        }
        closedir(d);
    }
    rmdir(path.c_str());
}

void module_folder::link(const std::string &name, const std::string &target) const {
    ASSERT_EQ(symlink(target.c_str(), (path + "/" + name).c_str()), 0) << name;
}

void module_folder::write(const std::string &name, const std::string &content) const {
    std::ofstream f(path + "/" + name, std::ios::binary);
    f << content;
    ASSERT_TRUE(f.good()) << name;
}

std::string real_module(const std::string &file) { return std::string(ICV_REAL_MODULE_DIR) + "/" + file; }
