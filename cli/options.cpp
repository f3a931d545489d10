#include "options.h"

#include <stdio.h>

#include <cstring>

namespace {

const char HELP[] =
    "usage: icvconv -f FROM -t TO [OPTION]... [FILE]...\n"
    "Converts each FILE (standard input when none, or for '-') from FROM to TO.\n"
    "\n"
    "  -f, --from-code=NAME    encoding of the input\n"
    "  -t, --to-code=NAME      encoding of the output\n"
    "  -o, --output=FILE       write to FILE as '> FILE' would, but a failed run\n"
    "                          leaves FILE as it was\n"
    "  -c                      drop illegal input (same as --illegal=drop)\n"
    "      --illegal=POLICY    what to do with illegal input: fail (the default),\n"
    "                          drop, subst (write \"?\"), hex (write IL--XX per byte)\n"
    "      --unhex             turn IL--XX escapes in the input back into raw bytes\n"
    "      --unhex-nonid       turn NI--XX escapes in the input back into raw bytes\n"
    "      --check             convert nothing; list every illegal or incomplete\n"
    "                          sequence with its position\n"
    "  -s, --silent            no summary of illegal input\n"
    "      --progress          show a progress bar on standard error\n"
    "      --no-progress       never show one\n"
    "  -l, --list              list the conversions the modules provide\n"
    "      --module-dir=DIR    find modules in DIR\n"
    "      --help              this text\n"
    "      --version           the version\n"
    "\n"
    "Modules are found in --module-dir, else in $ICVCONV_MODULE_PATH, else in\n"
    "../lib/iconv beside the executable.  Exit status: 0 when all input was\n"
    "clean, 1 when illegal or incomplete input was met (whatever the policy),\n"
    "2 for usage errors, a missing module and I/O errors.\n";

bool set_policy(const std::string &name, options &opt) {
    const struct {
        const char *name;
        illegal_policy policy;
    } names[] = {{"fail", illegal_policy::fail},
                 {"drop", illegal_policy::drop},
                 {"subst", illegal_policy::subst},
                 {"hex", illegal_policy::hex}};
    for (const auto &n : names) {
        if (name == n.name) {
            opt.illegal = n.policy;
            return true;
        }
    }
    return false;
}

} // namespace

parse_result parse_options(int argc, char **argv, options &opt) {
    bool only_files = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (only_files || arg == "-" || arg.empty() || arg[0] != '-') {
            opt.inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            only_files = true;
            continue;
        }
        // --name=value, --name value, -x value and -xvalue.
        std::string name = arg, value;
        bool has_value = false;
        size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            has_value = true;
        } else if (arg.size() > 2 && arg[1] != '-' && strchr("fto", arg[1])) {
            name = arg.substr(0, 2);
            value = arg.substr(2);
            has_value = true;
        }
        auto take = [&](std::string &slot) {
            if (!has_value) {
                if (i + 1 >= argc) {
                    fprintf(stderr, "icvconv: option %s needs a value\n", name.c_str());
                    return false;
                }
                value = argv[++i];
            }
            slot = value;
            return true;
        };
        bool complained = false;
        auto no_value = [&]() {
            if (has_value) {
                fprintf(stderr, "icvconv: option %s takes no value\n", name.c_str());
                complained = true;
            }
            return !has_value;
        };
        std::string policy;
        if (name == "-f" || name == "--from-code") {
            if (!take(opt.from))
                return parse_result::usage_error;
        } else if (name == "-t" || name == "--to-code") {
            if (!take(opt.to))
                return parse_result::usage_error;
        } else if (name == "-o" || name == "--output") {
            if (!take(opt.output))
                return parse_result::usage_error;
        } else if (name == "--module-dir") {
            if (!take(opt.module_dir))
                return parse_result::usage_error;
        } else if (name == "--illegal") {
            if (!take(policy))
                return parse_result::usage_error;
            if (!set_policy(policy, opt)) {
                fprintf(stderr, "icvconv: --illegal takes fail, drop, subst or hex, not '%s'\n",
                        policy.c_str());
                return parse_result::usage_error;
            }
        } else if (name == "-c") {
            opt.illegal = illegal_policy::drop;
        } else if (name == "--unhex" && no_value()) {
            opt.unhex = true;
        } else if (name == "--unhex-nonid" && no_value()) {
            opt.unhex_nonid = true;
        } else if (name == "--check" && no_value()) {
            opt.check = true;
        } else if ((name == "-s" || name == "--silent") && no_value()) {
            opt.silent = true;
        } else if (name == "--progress" && no_value()) {
            opt.progress = options::progress_on;
        } else if (name == "--no-progress" && no_value()) {
            opt.progress = options::progress_off;
        } else if ((name == "-l" || name == "--list") && no_value()) {
            opt.list = true;
        } else if (name == "--help" && no_value()) {
            fputs(HELP, stdout);
            return parse_result::exit_ok;
        } else if (name == "--version" && no_value()) {
            printf("icvconv %s\n", ICVCONV_VERSION);
            return parse_result::exit_ok;
        } else {
            if (!complained)
                fprintf(stderr, "icvconv: unknown option %s\n", arg.c_str());
            return parse_result::usage_error;
        }
    }
    if (opt.list)
        return parse_result::run;
    if (opt.from.empty() || opt.to.empty()) {
        fputs("icvconv: both -f FROM and -t TO are needed\n", stderr);
        return parse_result::usage_error;
    }
    if (opt.check && !opt.output.empty()) {
        fputs("icvconv: --check converts nothing, so -o makes no sense with it\n", stderr);
        return parse_result::usage_error;
    }
    if (opt.inputs.empty())
        opt.inputs.push_back("-");
    return parse_result::run;
}
