#ifndef ICVCONV_TEMP_FILE_H
#define ICVCONV_TEMP_FILE_H

// The file icvconv writes before the output is put in place.  Where the
// file system allows, it has no name until the end (O_TMPFILE), so nothing
// of it can be left behind whatever ends the process; otherwise it gets a
// short hidden name that a handler of the terminating signals removes.

#include <signal.h>
#include <stdint.h>
#include <sys/types.h>

#include <string>

class temp_file {
public:
    // A file in `folder` that can later replace a file there; a new one
    // starts with `mode` (less the umask).  False with errno set when the
    // folder cannot take one.
    bool create_in(const std::string &folder, mode_t mode);
    // A nameless file only for holding data: in `folder`, else in $TMPDIR
    // or /tmp, else in memory.
    bool create_hold(const std::string &folder);
    int fd() const { return fd_; }
    // True when the file has a name already (and so was made with mode 0600).
    bool named() const { return !name_.empty(); }
    // Gives the file the name `target`, replacing what is there in one
    // step.  On failure the file is still open and errno tells why.
    bool put_in_place(const std::string &target);
    void discard();
    ~temp_file() { discard(); }

private:
    bool give_name();
    int fd_ = -1;
    std::string folder_, name_;
};

// Copies the first `size` bytes of `from` over the start of `to`.
bool copy_data(int from, int to, uint64_t size);

// Holds back the signals that end a process for as long as it lives, so that
// putting the output in place is not cut in the middle.
class signals_held {
public:
    signals_held();
    ~signals_held();

private:
    sigset_t old_;
};

#endif
