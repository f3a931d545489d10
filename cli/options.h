#ifndef ICVCONV_OPTIONS_H
#define ICVCONV_OPTIONS_H

#include <string>
#include <vector>

enum class illegal_policy { fail, drop, subst, hex };

struct options {
    std::string from, to, output, module_dir;
    std::vector<std::string> inputs;
    illegal_policy illegal = illegal_policy::fail;
    bool unhex = false, unhex_nonid = false;
    bool silent = false, check = false, list = false;
    enum { progress_auto, progress_on, progress_off } progress = progress_auto;
};

enum class parse_result { run, exit_ok, usage_error };

// Fills `opt` from the command line; prints help, version or the usage
// error itself.
parse_result parse_options(int argc, char **argv, options &opt);

#endif
