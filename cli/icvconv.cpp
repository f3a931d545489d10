// icvconv: converts files between encodings through the conversion modules.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "converter.h"
#include "icv_host.h"
#include "options.h"
#include "output_sink.h"

namespace {

enum exit_status { EXIT_CLEAN = 0, EXIT_BAD_INPUT = 1, EXIT_TROUBLE = 2 };

// --module-dir, else $ICVCONV_MODULE_PATH, else ../lib/iconv beside the
// executable (the build tree and an installed prefix alike).
std::string module_dir(const options &opt) {
    if (!opt.module_dir.empty())
        return opt.module_dir;
    const char *env = secure_getenv("ICVCONV_MODULE_PATH");
    if (env && *env)
        return env;
    std::string exe = icv_executable_dir();
    return exe.empty() ? std::string(ICV_DEFAULT_MODULE_DIR) : exe + "/../lib/iconv";
}

int list_modules(const std::string &dir) {
    DIR *d = opendir(dir.c_str());
    if (!d) {
        fprintf(stderr, "icvconv: %s: %s\n", dir.c_str(), strerror(errno));
        return EXIT_TROUBLE;
    }
    std::vector<std::string> pairs;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        size_t pct = name.find('%');
        if (pct == std::string::npos || name.size() < 4 || name.compare(name.size() - 3, 3, ".so"))
            continue;
        pairs.push_back(name.substr(0, pct) + " -> " + name.substr(pct + 1, name.size() - pct - 4));
    }
    closedir(d);
    std::sort(pairs.begin(), pairs.end());
    for (const std::string &p : pairs)
        printf("%s\n", p.c_str());
    if (pairs.empty())
        fprintf(stderr, "icvconv: no modules in %s\n", dir.c_str());
    return pairs.empty() ? EXIT_TROUBLE : EXIT_CLEAN;
}

// The reader of the output went away: end quietly, by the signal, as a
// filter does.
void end_by_broken_pipe() {
    signal(SIGPIPE, SIG_DFL);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
    raise(SIGPIPE);
    _exit(EXIT_TROUBLE);
}

struct input {
    int fd;
    std::string name;
};

} // namespace

int main(int argc, char **argv) {
    options opt;
    switch (parse_options(argc, argv, opt)) {
    case parse_result::exit_ok:
        return EXIT_CLEAN;
    case parse_result::usage_error:
        fputs("Try 'icvconv --help' for more information.\n", stderr);
        return EXIT_TROUBLE;
    case parse_result::run:
        break;
    }
    // --check writes a line per bad sequence: no system call for each.
    static char message_buffer[64 * 1024];
    if (opt.check)
        setvbuf(stderr, message_buffer, _IOFBF, sizeof message_buffer);
    std::string dir = module_dir(opt);
    if (opt.list)
        return list_modules(dir);

    icv_module mod;
    std::string error;
    if (!icv_module_load(mod, dir, opt.from, opt.to, error)) {
        fprintf(stderr, "icvconv: %s\n", error.c_str());
        return EXIT_TROUBLE;
    }
    // Every input must be readable before anything is written.
    std::vector<input> inputs;
    for (const std::string &name : opt.inputs) {
        if (name == "-") {
            inputs.push_back({STDIN_FILENO, "standard input"});
            continue;
        }
        int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            fprintf(stderr, "icvconv: %s: %s\n", name.c_str(), strerror(errno));
            return EXIT_TROUBLE;
        }
        inputs.push_back({fd, name});
    }

    // A closed pipe and a file-size limit come back as write errors, so the
    // run ends in order.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    output_sink sink;
    if (!opt.check && !sink.open(opt.output, error)) {
        fprintf(stderr, "icvconv: %s\n", error.c_str());
        return EXIT_TROUBLE;
    }
    // As `icvconv f >> f` would read its own output without end.
    for (const input &in : inputs) {
        struct stat sb;
        if (!opt.check && fstat(in.fd, &sb) == 0 && sink.writes_into(sb)) {
            fprintf(stderr, "icvconv: %s: input file is the output file "
                            "(-o FILE converts a file onto itself)\n", in.name.c_str());
            return EXIT_TROUBLE;
        }
    }
    converter conv(mod, opt, opt.check ? nullptr : &sink);
    if (!conv.open(error)) {
        fprintf(stderr, "icvconv: %s\n", error.c_str());
        return EXIT_TROUBLE;
    }
    int status = EXIT_CLEAN;
    bool complete = true; // every input converted to its end
    for (const input &in : inputs) {
        file_result r = conv.convert(in.fd, in.name);
        if (r == file_result::bad_input)
            status = EXIT_BAD_INPUT;
        if (r == file_result::stopped || r == file_result::trouble) {
            status = r == file_result::stopped ? EXIT_BAD_INPUT : EXIT_TROUBLE;
            complete = false;
            break;
        }
    }
    for (const input &in : inputs)
        if (in.fd != STDIN_FILENO)
            close(in.fd);

    if (opt.check) {
        fprintf(stderr, "icvconv: checked %zu %s: %llu illegal %s, %llu incomplete %s\n",
                inputs.size(), inputs.size() == 1 ? "file" : "files",
                (unsigned long long)conv.illegal_count(),
                conv.illegal_count() == 1 ? "sequence" : "sequences",
                (unsigned long long)conv.incomplete_count(),
                conv.incomplete_count() == 1 ? "character" : "characters");
        return status;
    }
    if (opt.illegal != illegal_policy::fail && !opt.silent && !conv.summary().empty())
        fprintf(stderr, "icvconv: %s\n", conv.summary().c_str());
    // A run that stopped early leaves an existing output file as it was.
    if (!sink.finish(complete, error)) {
        if (sink.broken_pipe())
            end_by_broken_pipe();
        fprintf(stderr, "icvconv: %s\n", error.c_str());
        return EXIT_TROUBLE;
    }
    return status;
}
