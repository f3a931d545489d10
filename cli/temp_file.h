#ifndef ICVCONV_TEMP_FILE_H
#define ICVCONV_TEMP_FILE_H

// The file icvconv writes before the output is put in place.  Where the
// file system allows, it has no name until the end (O_TMPFILE), so nothing
// of it can be left behind whatever ends the process; otherwise it gets a
// short hidden name that a handler of the terminating signals removes.
// Folders are descriptors the caller keeps open for as long as the file.

#include <signal.h>
#include <stdint.h>
#include <sys/types.h>

#include <string>

class temp_file {
public:
    // A file in the folder `dir` that can later replace a file there; a new
    // one starts with `mode` (less the umask).  False with errno set when
    // the folder cannot take one.
    bool create_in(int dir, mode_t mode);
    // A nameless file only for holding data: in `dir`, else in $TMPDIR or
    // /tmp, else in memory.
    bool create_hold(int dir);
    int fd() const { return fd_; }
    // True when the file has a name already (and so was made with mode 0600).
    bool named() const { return !name_.empty(); }
    // Gives the file the name `base` in its folder, replacing what is there
    // in one step.  With `fresh` (no file had that name) a nameless file is
    // linked straight under it, so that it never has another name.  On
    // failure the file is still open and errno tells why.
    bool put_in_place(const std::string &base, bool fresh);
    void discard();
    ~temp_file() { discard(); }

private:
    bool give_name();
    int fd_ = -1;
    int dir_ = -1;
    std::string name_; // in dir_
};

// Copies the first `size` bytes of `from` over the start of `to`; allocates
// nothing.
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
