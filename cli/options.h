#ifndef ICVCONV_OPTIONS_H
#define ICVCONV_OPTIONS_H

#include <string>
#include <vector>

// What becomes of illegal input, and of characters the target cannot
// represent (non-identical characters).
enum class illegal_policy { fail, drop, subst, hex, replace };
enum class nonid_policy { subst, drop, hex, translit };

struct options {
    std::string from, to, output, module_dir;
    std::vector<std::string> inputs;
    illegal_policy illegal = illegal_policy::fail;
    nonid_policy nonid = nonid_policy::subst;
    // Set by an option, so that a suffix of the target name (//IGNORE,
    // //TRANSLIT) does not override it.
    bool illegal_chosen = false, nonid_chosen = false;
    bool unhex = false, unhex_nonid = false;
    bool compose = false; // FROM read as FROM//COMPOSE
    bool silent = false, check = false, list = false, detect = false, verbose = false;
    bool in_place = false; // each FILE replaced by its conversion, as -o FILE would
    enum { progress_auto, progress_on, progress_off } progress = progress_auto;
};

enum class parse_result { run, exit_ok, usage_error };

// Fills `opt` from the command line; prints help, version or the usage
// error itself.  Without -f or -t the locale's encoding is taken.
parse_result parse_options(int argc, char **argv, options &opt);

#endif
