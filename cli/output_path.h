#ifndef ICVCONV_OUTPUT_PATH_H
#define ICVCONV_OUTPUT_PATH_H

// Where -o FILE really points.  A name of one of the process's own
// descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N) means that
// descriptor, as it does to a shell.  Otherwise every symbolic link of the
// last component is followed, so that the file behind the links is the one
// replaced and the links stay links.  The file's folder is held open from
// then on: every later step is taken relative to it, so that moving the
// folder or putting a link in its place while the run goes on cannot send
// the output anywhere else.

#include <string>

struct output_path {
    int fd = -1;      // >= 0: write to this descriptor of the process
    int dir = -1;     // else the folder (O_PATH), which the caller closes,
    std::string base; // and the file's name in it; the file need not exist
};

// On failure `error` says why, and whether the file could not be written
// or not created (the folder is missing).
bool resolve_output_path(const std::string &name, output_path &out, std::string &error);

// The folder part of a path: "." for a bare name, "/" for a file in the root.
std::string folder_of(const std::string &path);

#endif
