#ifndef ICVCONV_OUTPUT_SINK_H
#define ICVCONV_OUTPUT_SINK_H

// Where converted bytes go: standard output, a descriptor, or -o FILE.
// Output is buffered; the converter flushes it before each read, so a
// stream still flows block by block while damaged input, which the
// converter writes a few bytes at a time, costs no system call per piece.
//
// -o FILE acts as a shell redirect, plus one guarantee: a run that fails
// leaves FILE as it was.  What is not a regular file (a device, a FIFO, a
// socket, one of the process's own descriptors) is written directly.  A
// regular file is written as a temporary file in its folder that replaces
// it once the run succeeded, with FILE's owner, group and mode (without
// set-user-ID and set-group-ID).  When FILE has other hard links, when its
// owner cannot be given to a new file or when its folder cannot take one,
// the output is held aside and then written into FILE itself, with a copy
// of the old content kept to be put back if that writing fails.  FILE's
// folder is the one it was in at the start, held open, wherever it moves.

#include <stddef.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "temp_file.h"

class output_sink {
public:
    output_sink();
    // Opens -o FILE; on failure returns false with a message in `error`.
    bool open(const std::string &path, std::string &error);
    // Writes to an open descriptor instead, which stays the caller's.
    void use_fd(int fd, const std::string &name);
    // Buffers or writes the bytes; false after a write error.
    bool write(const char *data, size_t len);
    // Writes what is buffered; false after a write error.
    bool flush();
    // Ends the output.  With `keep` the output is put in place; without it
    // a temporary file is thrown away (direct output is written either way).
    // Returns false with `error` when anything failed, also before.
    bool finish(bool keep, std::string &error);
    // True when the output stopped because a pipe's reader went away.
    bool broken_pipe() const { return failure_ == EPIPE; }
    // True when the bytes go straight into the regular file `sb` describes,
    // so reading that file would read what is being written.
    bool writes_into(const struct stat &sb) const;
    ~output_sink();

private:
    enum class way { direct, replace, in_place };
    bool write_out(const char *data, size_t len);
    bool fail(const std::string &what);
    bool open_existing(int fd, const struct stat &sb, std::string &error);
    bool replace_file();
    bool write_in_place();
    bool put_back(int old, uint64_t size);
    void close_all();

    way way_ = way::direct;
    int fd_ = 1;             // where write_out writes
    bool own_fd_ = false;    // fd_ is closed at the end
    int target_fd_ = -1;     // FILE, opened for writing, when it exists
    int reader_fd_ = -1;     // and for reading, where it may be read
    int dir_ = -1;           // FILE's folder
    std::string base_;       // FILE's name there
    struct stat target_ = {}; // FILE as it was at the start
    mode_t new_mode_ = 0;    // the mode of FILE if it is created
    temp_file temp_;
    std::string name_ = "standard output"; // for messages
    std::vector<char> buf_;
    size_t used_ = 0;
    int failure_ = 0; // errno of the first failure
    std::string error_;
    bool finished_ = false;
};

#endif
