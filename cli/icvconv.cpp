// icvconv: converts files between encodings through the conversion modules.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "icv_host.h"

namespace {

constexpr size_t IN_BLOCK = 64 * 1024;
constexpr size_t OUT_BLOCK = 4 * IN_BLOCK + 64; // UCS-4 output is at most 4x

enum exit_status { EXIT_CLEAN = 0, EXIT_BAD_INPUT = 1, EXIT_TROUBLE = 2 };

struct options {
    std::string from, to, output, module_dir;
    std::vector<std::string> inputs;
};

void usage(FILE *to) {
    fputs("usage: icvconv -f FROM -t TO [-o FILE] [--module-dir DIR] [FILE...]\n"
          "Converts each FILE (or standard input, also for '-') from FROM to TO.\n",
          to);
}

bool parse(int argc, char **argv, options &opt) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string &slot) {
            if (i + 1 >= argc) {
                fprintf(stderr, "icvconv: option %s needs a value\n", arg.c_str());
                return false;
            }
            slot = argv[++i];
            return true;
        };
        if (arg == "-f" || arg == "--from-code") {
            if (!value(opt.from))
                return false;
        } else if (arg == "-t" || arg == "--to-code") {
            if (!value(opt.to))
                return false;
        } else if (arg == "-o" || arg == "--output") {
            if (!value(opt.output))
                return false;
        } else if (arg == "--module-dir") {
            if (!value(opt.module_dir))
                return false;
        } else if (arg == "-h" || arg == "--help") {
            usage(stdout);
            exit(EXIT_CLEAN);
        } else if (arg.size() > 1 && arg[0] == '-') {
            fprintf(stderr, "icvconv: unknown option %s\n", arg.c_str());
            return false;
        } else {
            opt.inputs.push_back(arg);
        }
    }
    if (opt.from.empty() || opt.to.empty()) {
        fputs("icvconv: both -f FROM and -t TO are needed\n", stderr);
        return false;
    }
    if (opt.inputs.empty())
        opt.inputs.push_back("-");
    return true;
}

bool write_all(int fd, const char *data, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        len -= (size_t)n;
    }
    return true;
}

struct converter {
    const icv_module &mod;
    void *cd;
    int out_fd;
    std::string out_name;
    std::vector<char> in = std::vector<char>(IN_BLOCK);
    std::vector<char> out = std::vector<char>(OUT_BLOCK);

    // Runs one iconv call and writes what it produced.  Returns the call's
    // result; errno as the call left it.
    bool emit(const char **inp, size_t *left, size_t &result, int &err) {
        char *o = out.data();
        size_t room = out.size();
        result = mod.iconv(cd, inp, left, &o, &room);
        err = errno;
        if (!write_all(out_fd, out.data(), (size_t)(o - out.data()))) {
            fprintf(stderr, "icvconv: %s: write error: %s\n", out_name.c_str(), strerror(errno));
            return false;
        }
        return true;
    }

    exit_status file(int fd, const std::string &name) {
        size_t carry = 0;
        unsigned long long offset = 0; // input bytes before in[0]
        for (;;) {
            ssize_t n = read(fd, in.data() + carry, in.size() - carry);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fprintf(stderr, "icvconv: %s: read error: %s\n", name.c_str(), strerror(errno));
                return EXIT_TROUBLE;
            }
            size_t left = carry + (size_t)n;
            const char *p = in.data();
            while (left > 0) {
                size_t result;
                int err;
                if (!emit(&p, &left, result, err))
                    return EXIT_TROUBLE;
                if (result != (size_t)-1 || err == E2BIG)
                    continue;
                if (err == EINVAL)
                    break; // the rest of a character comes with the next read
                fprintf(stderr, "icvconv: %s (byte %llu): illegal input sequence\n",
                        name.c_str(), offset + (unsigned long long)(p - in.data()));
                return EXIT_BAD_INPUT;
            }
            offset += (unsigned long long)(p - in.data());
            memmove(in.data(), p, left);
            carry = left;
            if (n == 0)
                break;
        }
        size_t result;
        int err;
        if (!emit(nullptr, nullptr, result, err))
            return EXIT_TROUBLE;
        if (carry > 0) {
            fprintf(stderr, "icvconv: %s (byte %llu): incomplete character at end of input\n",
                    name.c_str(), offset);
            return EXIT_BAD_INPUT;
        }
        return EXIT_CLEAN;
    }
};

std::string default_module_dir() {
    std::string exe = icv_executable_dir();
    return exe.empty() ? std::string(ICV_DEFAULT_MODULE_DIR) : exe + "/../lib/iconv";
}

} // namespace

int main(int argc, char **argv) {
    options opt;
    if (!parse(argc, argv, opt)) {
        usage(stderr);
        return EXIT_TROUBLE;
    }
    icv_module mod;
    std::string error;
    std::string dir = opt.module_dir.empty() ? default_module_dir() : opt.module_dir;
    if (!icv_module_load(mod, dir, opt.from, opt.to, error)) {
        fprintf(stderr, "icvconv: %s\n", error.c_str());
        return EXIT_TROUBLE;
    }
    int out_fd = STDOUT_FILENO;
    std::string out_name = "standard output";
    if (!opt.output.empty()) {
        out_fd = open(opt.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (out_fd < 0) {
            fprintf(stderr, "icvconv: %s: %s\n", opt.output.c_str(), strerror(errno));
            return EXIT_TROUBLE;
        }
        out_name = opt.output;
    }
    void *cd = mod.open();
    if (cd == reinterpret_cast<void *>(-1)) {
        fprintf(stderr, "icvconv: cannot open a conversion: %s\n", strerror(errno));
        return EXIT_TROUBLE;
    }
    converter conv{mod, cd, out_fd, out_name};
    exit_status status = EXIT_CLEAN;
    for (const std::string &input : opt.inputs) {
        bool is_stdin = input == "-";
        int fd = is_stdin ? STDIN_FILENO : open(input.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            fprintf(stderr, "icvconv: %s: %s\n", input.c_str(), strerror(errno));
            status = EXIT_TROUBLE;
            break;
        }
        exit_status s = conv.file(fd, is_stdin ? "standard input" : input);
        if (!is_stdin)
            close(fd);
        if (s != EXIT_CLEAN) {
            status = s;
            break;
        }
    }
    mod.close(cd);
    if (out_fd != STDOUT_FILENO && close(out_fd) != 0) {
        fprintf(stderr, "icvconv: %s: %s\n", out_name.c_str(), strerror(errno));
        status = EXIT_TROUBLE;
    }
    return status;
}
