#ifndef ICVCONV_OUTPUT_SINK_H
#define ICVCONV_OUTPUT_SINK_H

// Where converted bytes go: standard output, or a temporary file beside the
// named one that replaces it only when the whole run has succeeded.

#include <stddef.h>

#include <string>

class output_sink {
public:
    // Opens the sink; on failure returns false with a message in `error`.
    bool open(const std::string &path, std::string &error);
    // Writes to an open descriptor instead, which stays the caller's.
    void use_fd(int fd, const std::string &name) {
        fd_ = fd;
        name_ = name;
    }
    // Writes all bytes; on failure returns false with a message in `error`.
    bool write(const char *data, size_t len, std::string &error);
    // Puts the output in place (rename over the target) or, when `keep` is
    // false, throws the temporary file away.  Returns false with `error`
    // when finishing fails.
    bool finish(bool keep, std::string &error);
    ~output_sink();

private:
    int fd_ = 1;
    std::string name_ = "standard output", target_, temp_;
};

#endif
