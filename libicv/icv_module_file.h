#ifndef ICV_MODULE_FILE_H
#define ICV_MODULE_FILE_H

// What is checked of a module file before it is loaded, since loading
// already runs its constructors: it is a regular file, and neither it, nor
// the folder its name is in, nor the folder of the file a symbolic link
// leads to, is writable by anyone but its owner or owned by anyone but root
// or the effective user.  Someone else who could write there could make the
// program run code of theirs.

#include <stddef.h>

// Checks the module at path and writes its real path (links resolved) into
// real, the name to load it by.  0, or -1 with errno and the message set:
// ELIBBAD for a file that is missing or not a regular file, EACCES for one
// that is not to be trusted, or an error of icv_short_of.
int icv_check_module_file(const char *path, char *real, size_t size);

#endif
