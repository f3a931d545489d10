// icvconv: converts files between encodings through the conversion library.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "conversion.h"
#include "converter.h"
#include "detect.h"
#include "icv.h"
#include "options.h"
#include "output_sink.h"
#include "printable.h"

namespace {

enum exit_status { EXIT_CLEAN = 0, EXIT_BAD_INPUT = 1, EXIT_TROUBLE = 2 };

// --module-dir, else the library's $ICV_MODULE_PATH, else the older
// $ICVCONV_MODULE_PATH, else the library's own folder.  A set-user-ID
// program keeps the library's folder whatever is asked.
bool choose_module_dir(const options &opt) {
    if (!opt.module_dir.empty()) {
        // A set-user-ID program keeps the library's folder (EPERM).
        if (icv_set_module_dir(opt.module_dir.c_str()) == 0 || errno == EPERM)
            return true;
        int err = errno;
        fprintf(stderr, "icvconv: --module-dir %s: %s\n", printable(opt.module_dir).c_str(),
                strerror(err));
        return false;
    }
    const char *current = secure_getenv("ICV_MODULE_PATH");
    const char *older = secure_getenv("ICVCONV_MODULE_PATH");
    if ((!current || !*current) && older && *older)
        icv_set_module_dir(older);
    return true;
}

// The library calls these: nothing may be thrown through it, so running out
// of memory stops the listing and is thrown again once it has returned.
// Names come from the module folder's files.
int print_encoding(unsigned count, const char *const *names, void *out_of_memory) {
    try {
        printf("  %s", printable(names[0]).c_str());
        for (unsigned i = 1; i < count; ++i)
            printf(" %s", printable(names[i]).c_str());
    } catch (const std::bad_alloc &) {
        *static_cast<bool *>(out_of_memory) = true;
        return 1;
    }
    printf("\n");
    return 0;
}

int print_conversion(const char *from, const char *to, int chained, void *out_of_memory) {
    try {
        printf("  %s -> %s%s\n", printable(from).c_str(), printable(to).c_str(),
               chained ? " (through UCS-4BE)" : "");
    } catch (const std::bad_alloc &) {
        *static_cast<bool *>(out_of_memory) = true;
        return 1;
    }
    return 0;
}

int list_conversions() {
    bool out_of_memory = false;
    printf("encodings (the name, then the other names it goes by):\n");
    int listed = icv_list_encodings(print_encoding, &out_of_memory);
    if (out_of_memory)
        throw std::bad_alloc();
    if (listed != 0) {
        fprintf(stderr, "icvconv: %s\n", printable(library_error()).c_str());
        return EXIT_TROUBLE;
    }
    printf("conversions:\n");
    listed = icv_list_conversions(print_conversion, &out_of_memory);
    if (out_of_memory)
        throw std::bad_alloc();
    if (listed != 0) {
        fprintf(stderr, "icvconv: %s\n", printable(library_error()).c_str());
        return EXIT_TROUBLE;
    }
    return EXIT_CLEAN;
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
    std::string name; // as messages show it
    std::string from = {};                 // -f auto: its encoding, as detected
    converter *conv = nullptr;             // the conversion that reads it
    std::vector<unsigned char> kept = {};  // -f auto: what detection read of a stream
};

// A descriptor 0, 1 or 2 closed at the start would be the number of the
// first file opened, and the output or the messages would go into it.
void open_missing_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        if (open("/dev/null", O_RDWR) != fd) // the lowest free number
            _exit(EXIT_TROUBLE);
    }
}

// --in-place: each file through its own -o FILE, one after the other.  A
// file that fails is left as it was and the run goes on; the status is the
// worst met: 1 for bad input, 2 for a file that cannot be read or written.
// `detecting` (-f auto): each file's encoding is detected first, and a file
// whose answer is not sure is left as it was, status 1.
int convert_in_place(const options &opt, bool detecting,
                     const std::function<converter *(const std::string &from)> &converter_for) {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    int status = EXIT_CLEAN;
    // A file named again (the same name, a hard link, a symbolic link) would
    // be converted a second time from what the first pass wrote: the files
    // this run has read or written, by device and inode.
    std::set<std::pair<dev_t, ino_t>> done;
    for (const std::string &path : opt.inputs) {
        std::string name = printable(path), error;
        // Not blocking on a FIFO, which is refused below.
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat sb;
        if (fd < 0 || fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode) ||
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
            int err = errno;
            fprintf(stderr, "icvconv: %s: %s\n", name.c_str(),
                    fd < 0 ? strerror(err) : "not a regular file, left as it was");
            if (fd >= 0)
                close(fd);
            status = EXIT_TROUBLE;
            continue;
        }
        if (!done.insert({sb.st_dev, sb.st_ino}).second) {
            fprintf(stderr, "icvconv: %s: already converted in this run, left as it is\n",
                    name.c_str());
            close(fd);
            continue;
        }
        std::string from = opt.from;
        if (detecting) {
            detection d = detect_input(fd, name, nullptr);
            if (d.kind != detection::unreadable && lseek(fd, 0, SEEK_SET) != 0) {
                int err = errno;
                fprintf(stderr, "icvconv: %s: %s\n", name.c_str(), strerror(err));
                d.kind = detection::unreadable;
            }
            if (d.kind != detection::sure) {
                if (d.kind != detection::unreadable)
                    fprintf(stderr, "icvconv: %s: the encoding is not sure, so it is left as it "
                                    "was: %s; name it with -f\n", name.c_str(),
                            d.describe().c_str());
                status = std::max<int>(status, d.kind == detection::unreadable ? EXIT_TROUBLE
                                                                               : EXIT_BAD_INPUT);
                close(fd);
                continue;
            }
            from = d.name;
            if (opt.verbose)
                fprintf(stderr, "icvconv: %s: %s\n", name.c_str(), from.c_str());
        }
        converter *conv = converter_for(from);
        if (!conv) {
            close(fd);
            status = EXIT_TROUBLE;
            continue;
        }
        if (opt.verbose) {
            fprintf(stderr, "%s:\n", name.c_str());
            fflush(stderr);
        }
        output_sink sink;
        if (!sink.open(path, error)) {
            fprintf(stderr, "icvconv: %s\n", printable(error).c_str());
            close(fd);
            status = EXIT_TROUBLE;
            continue;
        }
        conv->set_sink(&sink);
        file_result r = conv->convert(fd, name);
        close(fd);
        conv->set_sink(nullptr);
        bool complete = r == file_result::clean || r == file_result::bad_input;
        bool finished = sink.finish(complete, error);
        // A replaced file is a new inode under the same name.
        struct stat now;
        if (stat(path.c_str(), &now) == 0)
            done.insert({now.st_dev, now.st_ino});
        if (!finished) {
            fprintf(stderr, "icvconv: %s\n", printable(error).c_str());
            status = EXIT_TROUBLE;
            continue;
        }
        if (r == file_result::trouble)
            status = EXIT_TROUBLE;
        else if (r != file_result::clean && status == EXIT_CLEAN)
            status = EXIT_BAD_INPUT;
        if (r == file_result::stopped)
            fprintf(stderr, "icvconv: %s: left as it was\n", name.c_str());
    }
    return status;
}

// -f auto: the encoding each input is in, read before anything is
// written.  A regular file is read again from where it stood; other input
// is kept as detection read it and converted from that copy.  An answer
// that is not sure stops the run with the reason, status 1.
int detect_sources(std::vector<input> &inputs) {
    for (input &in : inputs) {
        struct stat sb;
        off_t at = fstat(in.fd, &sb) == 0 && S_ISREG(sb.st_mode) ? lseek(in.fd, 0, SEEK_CUR) : -1;
        detection d = detect_input(in.fd, in.name, at < 0 ? &in.kept : nullptr);
        if (d.kind == detection::unreadable)
            return EXIT_TROUBLE;
        if (at >= 0 && lseek(in.fd, at, SEEK_SET) != at) {
            int err = errno;
            fprintf(stderr, "icvconv: %s: %s\n", in.name.c_str(), strerror(err));
            return EXIT_TROUBLE;
        }
        if (d.kind != detection::sure) {
            fprintf(stderr, "icvconv: %s: the encoding is not sure, so nothing is converted: %s; "
                            "name it with -f\n", in.name.c_str(), d.describe().c_str());
            return EXIT_BAD_INPUT;
        }
        in.from = d.name;
    }
    return EXIT_CLEAN;
}

bool is_auto(const std::string &from) { return strcasecmp(from.c_str(), "auto") == 0; }

int run(int argc, char **argv) {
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
    if (!choose_module_dir(opt))
        return EXIT_TROUBLE;
    if (opt.list)
        return list_conversions();
    if (opt.detect)
        return detect_files(opt.inputs, stdout);
    const bool detecting = is_auto(opt.from);
    // --check writes a line per bad sequence: no system call for each.
    static char message_buffer[64 * 1024];
    if (opt.check)
        setvbuf(stderr, message_buffer, _IOFBF, sizeof message_buffer);

    output_sink sink;
    // One converter for each source encoding, in the order first met.
    std::deque<options> sources;
    std::vector<std::unique_ptr<converter>> convs;
    std::string error;
    auto converter_for = [&](const std::string &from) -> converter * {
        for (size_t i = 0; i < sources.size(); ++i)
            if (sources[i].from == from)
                return convs[i].get();
        sources.push_back(opt);
        sources.back().from = from;
        auto conv = std::make_unique<converter>(sources.back(), opt.check ? nullptr : &sink);
        if (!conv->open(error)) {
            fprintf(stderr, "icvconv: %s\n", printable(error).c_str());
            conv.reset();
            sources.pop_back();
            return nullptr;
        }
        convs.push_back(std::move(conv));
        return convs.back().get();
    };
    if (!detecting && !converter_for(opt.from))
        return EXIT_TROUBLE;
    auto summaries = [&convs] {
        std::string all;
        for (const auto &conv : convs)
            all += conv->summary();
        return all;
    };
    if (opt.in_place) {
        int status = convert_in_place(opt, detecting, converter_for);
        if (!opt.silent)
            fputs(summaries().c_str(), stderr);
        return status;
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
            int err = errno;
            fprintf(stderr, "icvconv: %s: %s\n", printable(name).c_str(), strerror(err));
            return EXIT_TROUBLE;
        }
        inputs.push_back({fd, printable(name)});
    }
    if (detecting) {
        if (int status = detect_sources(inputs); status != EXIT_CLEAN)
            return status;
        for (input &in : inputs) {
            if (opt.verbose)
                fprintf(stderr, "icvconv: %s: %s\n", in.name.c_str(), in.from.c_str());
            if (!(in.conv = converter_for(in.from)))
                return EXIT_TROUBLE;
        }
    } else {
        for (input &in : inputs)
            in.conv = convs.front().get();
    }

    // A closed pipe and a file-size limit come back as write errors, so the
    // run ends in order.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    if (!opt.check && !sink.open(opt.output, error)) {
        fprintf(stderr, "icvconv: %s\n", printable(error).c_str());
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
    int status = EXIT_CLEAN;
    bool complete = true; // every input converted to its end
    for (input &in : inputs) {
        if (opt.verbose) {
            fprintf(stderr, "%s:\n", in.name.c_str());
            fflush(stderr);
        }
        file_result r;
        if (in.kept.empty()) {
            r = in.conv->convert(in.fd, in.name);
        } else {
            // What detection read, then the rest of the stream.
            size_t from = 0;
            auto read_on = [&in, &from](unsigned char *buf, size_t n) -> ssize_t {
                if (from < in.kept.size()) {
                    size_t k = std::min(n, in.kept.size() - from);
                    memcpy(buf, in.kept.data() + from, k);
                    from += k;
                    return (ssize_t)k;
                }
                return ::read(in.fd, buf, n);
            };
            r = in.conv->convert(read_on, in.name, 0, opt.progress == options::progress_on);
            std::vector<unsigned char>().swap(in.kept);
        }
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

    std::string summary = summaries();
    uint64_t illegal = 0, incomplete = 0, nonid = 0;
    for (const auto &conv : convs) {
        illegal += conv->illegal_count();
        incomplete += conv->incomplete_count();
        nonid += conv->nonid_count();
    }
    if (opt.check) {
        std::string line = "icvconv: checked " + std::to_string(inputs.size()) +
                           (inputs.size() == 1 ? " file: " : " files: ") +
                           std::to_string(illegal) +
                           (illegal == 1 ? " illegal sequence, " : " illegal sequences, ") +
                           std::to_string(incomplete) +
                           (incomplete == 1 ? " incomplete character" : " incomplete characters");
        if (nonid > 0)
            line += ", " + std::to_string(nonid) + (nonid == 1 ? " character" : " characters") +
                    " not in " + printable(convs.front()->target_name());
        fprintf(stderr, "%s\n%s", line.c_str(), summary.c_str());
        return status;
    }
    if (!opt.silent)
        fputs(summary.c_str(), stderr);
    // A run that stopped early leaves an existing output file as it was.
    if (!sink.finish(complete, error)) {
        if (sink.broken_pipe())
            end_by_broken_pipe();
        fprintf(stderr, "icvconv: %s\n", printable(error).c_str());
        return EXIT_TROUBLE;
    }
    return status;
}

} // namespace

int main(int argc, char **argv) {
    open_missing_standard_descriptors();
    // Out of memory anywhere: the message and status 2.  Unwinding closes
    // the output without putting it in place, so -o FILE stays as it was.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        fputs("icvconv: out of memory\n", stderr);
        return EXIT_TROUBLE;
    }
}
