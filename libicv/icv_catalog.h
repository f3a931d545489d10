#ifndef ICV_CATALOG_H
#define ICV_CATALOG_H

// What a module folder offers: the modules, by the file names
// "<FROM>%<TO>.so", and the aliases that the files "*.aliases" beside them
// give.  Read anew for each open, so that a module installed meanwhile
// counts.
//
// An alias file holds lines "CANONICAL ALIAS...", names separated by spaces
// or tabs, "#" starting a comment.  Every name is checked as strictly as a
// name from the user (icv_valid_name); a line with any invalid name is
// ignored whole, and so is a file larger than 64 KiB or not a regular file.
// Files are read in the byte order of their names; where two lines claim one
// name, the first wins, and a name that a module file carries always means
// that encoding.

#include <stddef.h>
#include <stdint.h>

struct icv_catalog {
    char *strings; // NUL-terminated names, addressed by offset
    size_t strings_len, strings_cap;
    struct pair {
        uint32_t from, to;
    } *modules; // sorted by file name
    size_t modules_len, modules_cap;
    struct alias {
        uint32_t name, canonical;
    } *aliases; // in the order read; a canonical name is its own alias too
    size_t aliases_len, aliases_cap;
};

// Reads the folder.  0, or -1 with errno: the reason the folder cannot be
// read, or what the process ran short of (icv_short_of) while reading it.
int icv_catalog_load(icv_catalog *cat, const char *dir);
void icv_catalog_free(icv_catalog *cat);

inline const char *icv_catalog_str(const icv_catalog *cat, uint32_t off) {
    return cat->strings + off;
}

// The encoding a valid name stands for: a module's spelling of it, else the
// canonical name of an alias, else the name itself.
const char *icv_catalog_resolve(const icv_catalog *cat, const char *name);

// A module's spelling of the name, or null when no module carries it.
const char *icv_catalog_module_name(const icv_catalog *cat, const char *name);

// A module file converts FROM to TO (names as modules spell them).
bool icv_catalog_has_module(const icv_catalog *cat, const char *from, const char *to);

#endif
