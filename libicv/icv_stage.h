#ifndef ICV_STAGE_H
#define ICV_STAGE_H

// One loaded module with one open handle of it: what an open conversion
// calls.

#include <stddef.h>

struct icv_stage {
    void *dl;
    void *cd; // the module's handle
    void *(*open_attr)(int, void *);
    size_t (*iconv)(void *, const char **, size_t *, char **, size_t *);
    void (*close)(void *);
    int (*iconvctl)(void *, int, void *);
    char name[256]; // the module's file name, for messages
};

// Checks the module file at PATH (icv_module_file.h), loads it, checks it
// again (every entry point present, _lib_version 1) and opens a handle with
// FLAGS.  0, or -1 with errno: ELIBBAD for a module that cannot be used,
// EACCES for one not to be trusted, or the error of its open.
int icv_stage_open(icv_stage *s, const char *path, unsigned flags);
void icv_stage_close(icv_stage *s);

// The module's conversion call with its movement checked: the pointers and
// counts given are updated only when the module moved each pointer forward,
// by as much as its count went down, and not past the end of its buffer.
// Otherwise *broken becomes true, nothing is updated, and the result is
// (size_t)-1 with errno EIO.  errno is the module's after the call.
size_t icv_stage_call(icv_stage *s, bool *broken, const char **in, size_t *inleft,
                      char **out, size_t *outleft);

#endif
