#include "icv_catalog.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "icv_error.h"
#include "icv_names.h"

namespace {

// A file of exactly this size is still read; one byte more and it is ignored.
constexpr size_t ALIAS_FILE_MAX = 64 * 1024;
constexpr const char MODULE_SUFFIX[] = ".so";
constexpr const char ALIAS_SUFFIX[] = ".aliases";

// Makes room for one more item, doubling from 16 to 32 to 64. On failure items and cap are
// unchanged, so the caller still owns the old array and must free it. realloc moves raw bytes, so
// T must be trivially copyable.
template <class T>
bool grow(T *&items, size_t len, size_t &cap) {
    if (len < cap)
        return true;
    size_t n = cap ? cap * 2 : 16;
    void *p = realloc(items, n * sizeof(T));
    if (p == nullptr)
        return false;
    items = static_cast<T *>(p);
    cap = n;
    return true;
}

// Stores a copy of s[0..len) and gives its offset; false without memory.
bool add_string(icv_catalog *cat, const char *s, size_t len, uint32_t *off) {
    // The extra byte is for the NUL. With 1020 bytes used of 1024, a name of 10 needs 1031, so the
    // buffer doubles to 2048. A name longer than one doubling covers takes further rounds.
    while (cat->strings_len + len + 1 > cat->strings_cap) {
        size_t n = cat->strings_cap ? cat->strings_cap * 2 : 1024;
        // This may move the buffer, so s must not point into it, and earlier results of
        // icv_catalog_str become invalid.
        void *p = realloc(cat->strings, n);
        if (p == nullptr)
            return false;
        cat->strings = static_cast<char *>(p);
        cat->strings_cap = n;
    }
    *off = (uint32_t)cat->strings_len;
    memcpy(cat->strings + cat->strings_len, s, len);
    cat->strings[cat->strings_len + len] = '\0';
    cat->strings_len += len + 1;
    return true;
}

// Strictly longer, so a file called just ".so" or ".aliases", with nothing in front, does not
// match.
bool ends_with(const char *s, size_t len, const char *suffix, size_t suffix_len) {
    return len > suffix_len && memcmp(s + len - suffix_len, suffix, suffix_len) == 0;
}

// "<FROM>%<TO>.so" with two valid names; anything else is not a module.
bool add_module(icv_catalog *cat, const char *file) {
    size_t len = strlen(file);
    // True here means "go on", not "added": false is kept for lack of memory, which ends the whole
    // load.
    if (!ends_with(file, len, MODULE_SUFFIX, sizeof MODULE_SUFFIX - 1))
        return true;
    len -= sizeof MODULE_SUFFIX - 1;
    const char *sep = (const char *)memchr(file, '%', len);
    if (sep == nullptr)
        return true;
    // For "A%BC.so", len is 4 without the suffix and the separator is at 1, so from_len is 1 and
    // to_len is 2. The split is at the first '%'; whatever follows it has to pass as one name.
    size_t from_len = (size_t)(sep - file), to_len = len - from_len - 1;
    if (!icv_valid_name(file, from_len) || !icv_valid_name(sep + 1, to_len))
        return true;
    icv_catalog::pair p;
    // If a later step fails, strings already added stay behind unused; icv_catalog_load then frees
    // the whole catalog.
    if (!add_string(cat, file, from_len, &p.from) || !add_string(cat, sep + 1, to_len, &p.to) ||
        !grow(cat->modules, cat->modules_len, cat->modules_cap))
        return false;
    cat->modules[cat->modules_len++] = p;
    return true;
}

// Counting '\r' as a space keeps it out of the last name on lines that end in CR LF.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One line of an alias file; a line with an invalid name adds nothing.
bool add_alias_line(icv_catalog *cat, const char *line, size_t len) {
    // The comment is cut off before the names are checked, so its words cannot make the line
    // invalid.
    const char *hash = (const char *)memchr(line, '#', len);
    if (hash != nullptr)
        len = (size_t)(hash - line);
    const char *end = line + len;
    // Check every name before adding any.
    for (const char *p = line; p < end;) {
        while (p < end && is_space(*p))
            ++p;
        const char *q = p;
        while (q < end && !is_space(*q))
            ++q;
        // Spaces at the end of the line leave an empty word, q == p, which is skipped rather than
        // judged invalid.
        if (q > p && !icv_valid_name(p, (size_t)(q - p)))
            return true;
        p = q;
    }
    // Offset of the line's first name, which every entry of the line refers to. In an empty
    // catalog "UTF-8 UTF8 U8" puts names at 0, 6 and 11 and adds {0, 0}, {6, 0} and {11, 0}.
    uint32_t canonical = 0;
    bool first = true;
    for (const char *p = line; p < end;) {
        while (p < end && is_space(*p))
            ++p;
        const char *q = p;
        while (q < end && !is_space(*q))
            ++q;
        if (q > p) {
            uint32_t off;
            if (!add_string(cat, p, (size_t)(q - p), &off) ||
                !grow(cat->aliases, cat->aliases_len, cat->aliases_cap))
                return false;
            if (first)
                canonical = off;
            first = false;
            cat->aliases[cat->aliases_len++] = {off, canonical};
        }
        p = q;
    }
    return true;
}

// An unreadable, oversized or not regular file adds nothing; 0, or the
// error that the process ran short of something (icv_short_of).
int add_alias_file(icv_catalog *cat, const char *dir, const char *file) {
    char path[4096];
    int n = snprintf(path, sizeof path, "%s/%s", dir, file);
    if (n < 0 || (size_t)n >= sizeof path)
        return 0;
    // Without O_NONBLOCK a FIFO would wait here for a writer; its type is
    // known only once it is open.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return icv_short_of(errno) ? errno : 0;
    struct stat sb;
    char *text = nullptr;
    size_t len = 0;
    if (fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && (size_t)sb.st_size <= ALIAS_FILE_MAX) {
        text = static_cast<char *>(malloc(ALIAS_FILE_MAX + 1));
        if (text == nullptr) {
            close(fd);
            return ENOMEM;
        }
        // Read up to one byte past the limit, in case the file grew.
        while (len <= ALIAS_FILE_MAX) {
            ssize_t got = read(fd, text + len, ALIAS_FILE_MAX + 1 - len);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            len += (size_t)got;
        }
    }
    close(fd);
    bool ok = true;
    if (text != nullptr && len <= ALIAS_FILE_MAX) {
        for (size_t start = 0; ok && start < len;) {
            const char *nl = (const char *)memchr(text + start, '\n', len - start);
            size_t line_len = nl ? (size_t)(nl - (text + start)) : len - start;
            ok = add_alias_line(cat, text + start, line_len);
            start += line_len + 1;
        }
    }
    free(text);
    return ok ? 0 : ENOMEM;
}

// The part before ".aliases" must itself be a valid encoding name, or the file is not read.
bool alias_file_name(const char *file) {
    size_t len = strlen(file);
    return ends_with(file, len, ALIAS_SUFFIX, sizeof ALIAS_SUFFIX - 1) &&
           icv_valid_name(file, len - (sizeof ALIAS_SUFFIX - 1));
}

// qsort passes pointers to the array's elements, which are themselves char pointers, hence the
// double indirection.
int compare_strings(const void *a, const void *b) {
    return strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}

// Orders by source name, then target name. readdir gives no fixed order, and
// icv_catalog_module_name returns the first match, so sorting keeps the chosen spelling the same
// from run to run.
void sort_modules(icv_catalog *cat) {
    // Insertion sort: few modules, and no global state as qsort would need.
    for (size_t i = 1; i < cat->modules_len; ++i) {
        // A copy, because shifting larger entries up overwrites slot i.
        icv_catalog::pair p = cat->modules[i];
        size_t j = i;
        for (; j > 0; --j) {
            const icv_catalog::pair &q = cat->modules[j - 1];
            int c = strcmp(icv_catalog_str(cat, q.from), icv_catalog_str(cat, p.from));
            if (c == 0)
                c = strcmp(icv_catalog_str(cat, q.to), icv_catalog_str(cat, p.to));
            if (c <= 0)
                break;
            cat->modules[j] = q;
        }
        cat->modules[j] = p;
    }
}

} // namespace

int icv_catalog_load(icv_catalog *cat, const char *dir) {
    *cat = icv_catalog{};
    DIR *d = opendir(dir);
    if (d == nullptr)
        return -1;
    char **alias_files = nullptr;
    size_t alias_len = 0, alias_cap = 0;
    bool ok = true;
    int err = ENOMEM;
    for (struct dirent *e; ok && (e = readdir(d)) != nullptr;) {
        if (e->d_name[0] == '.')
            continue;
        if (alias_file_name(e->d_name)) {
            char *copy = strdup(e->d_name);
            ok = copy != nullptr && grow(alias_files, alias_len, alias_cap);
            if (ok)
                alias_files[alias_len++] = copy;
            else
                free(copy);
        } else {
            ok = add_module(cat, e->d_name);
        }
    }
    closedir(d);
    if (ok) {
        if (alias_len > 1)
            qsort(alias_files, alias_len, sizeof *alias_files, compare_strings);
        for (size_t i = 0; ok && i < alias_len; ++i) {
            int e = add_alias_file(cat, dir, alias_files[i]);
            if (e != 0) {
                ok = false;
                err = e;
            }
        }
        sort_modules(cat);
    }
    for (size_t i = 0; i < alias_len; ++i)
        free(alias_files[i]);
    free(alias_files);
    if (!ok) {
        icv_catalog_free(cat);
        errno = err;
        return -1;
    }
    return 0;
}

// Leaves an empty catalog, so freeing it again does nothing.
void icv_catalog_free(icv_catalog *cat) {
    free(cat->strings);
    free(cat->modules);
    free(cat->aliases);
    *cat = icv_catalog{};
}

// Returns the folder's spelling rather than the caller's, which the exact comparison in
// icv_catalog_has_module depends on.
const char *icv_catalog_module_name(const icv_catalog *cat, const char *name) {
    for (size_t i = 0; i < cat->modules_len; ++i) {
        const char *from = icv_catalog_str(cat, cat->modules[i].from);
        const char *to = icv_catalog_str(cat, cat->modules[i].to);
        if (icv_same_name(from, name))
            return from;
        if (icv_same_name(to, name))
            return to;
    }
    return nullptr;
}

// Modules are searched first, so an alias line cannot redirect a name that a module file carries.
// The result may be name itself, so it must not outlive either name or the catalog.
const char *icv_catalog_resolve(const icv_catalog *cat, const char *name) {
    if (const char *m = icv_catalog_module_name(cat, name))
        return m;
    for (size_t i = 0; i < cat->aliases_len; ++i) {
        if (icv_same_name(icv_catalog_str(cat, cat->aliases[i].name), name)) {
            const char *canonical = icv_catalog_str(cat, cat->aliases[i].canonical);
            // An alias file may spell the canonical name differently from the module. With the
            // line "utf-8 U8" and UTF-8%UCS-4BE.so, "U8" leads to "utf-8" and from there to
            // "UTF-8".
            const char *m = icv_catalog_module_name(cat, canonical);
            return m ? m : canonical;
        }
    }
    return name;
}

// Compares byte for byte, so both names should come from icv_catalog_resolve; a name in another
// case would not match.
bool icv_catalog_has_module(const icv_catalog *cat, const char *from, const char *to) {
    for (size_t i = 0; i < cat->modules_len; ++i)
        if (strcmp(icv_catalog_str(cat, cat->modules[i].from), from) == 0 &&
            strcmp(icv_catalog_str(cat, cat->modules[i].to), to) == 0)
            return true;
    return false;
}
