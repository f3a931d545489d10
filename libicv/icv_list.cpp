// Listing what the module folder offers.

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "icv.h"
#include "icv_catalog.h"
#include "icv_error.h"
#include "icv_module_dir.h"
#include "icv_names.h"
#include "icv_public.h"

namespace {

bool open_catalog(icv_catalog *cat) {
    char dir[PATH_MAX];
    icv_clear_error();
    if (!icv_current_module_dir(dir, sizeof dir)) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (icv_catalog_load(cat, dir) != 0) {
        int e = errno;
        icv_set_error("cannot read the module folder %s: %s", dir, strerror(e));
        errno = icv_short_of(e) ? e : ENOENT;
        return false;
    }
    return true;
}

// qsort hands over pointers to the elements, which are themselves string pointers, hence the
// double indirection.
int by_name(const void *a, const void *b) {
    return strcmp(*static_cast<const char *const *>(a), *static_cast<const char *const *>(b));
}

struct conversion {
    const char *from, *to;
};

int by_pair(const void *a, const void *b) {
    const auto *x = static_cast<const conversion *>(a);
    const auto *y = static_cast<const conversion *>(b);
    int c = strcmp(x->from, y->from);
    return c ? c : strcmp(x->to, y->to);
}

// The encodings the modules carry, each spelling once, sorted; null without
// memory.
const char **module_encodings(const icv_catalog *cat, size_t *len) {
    // A module adds at most two names, so 3 modules need up to 6 slots. The extra one keeps the
    // size above zero for an empty catalog, where malloc(0) may return null and look like a lack
    // of memory.
    const char **names =
        static_cast<const char **>(malloc((2 * cat->modules_len + 1) * sizeof(char *)));
    if (names == nullptr)
        return nullptr;
    size_t n = 0;
    for (size_t i = 0; i < cat->modules_len; ++i) {
        const char *pair[2] = {icv_catalog_str(cat, cat->modules[i].from),
                               icv_catalog_str(cat, cat->modules[i].to)};
        for (const char *name : pair) {
            // This compares pointers, not text: a name is kept only if it is the very string the
            // catalog returns for it. The duplicate test below and the alias test in
            // icv_list_encodings can then compare pointers too.
            if (icv_catalog_module_name(cat, name) != name)
                continue; // another spelling of it came first
            bool seen = false;
            for (size_t j = 0; j < n && !seen; ++j)
                seen = names[j] == name;
            if (!seen)
                names[n++] = name;
        }
    }
    qsort(names, n, sizeof *names, by_name);
    *len = n;
    return names;
}

} // namespace

ICV_PUBLIC int icv_list_encodings(int (*fn)(unsigned, const char *const *, void *), void *data) {
    icv_catalog cat;
    if (fn == nullptr) {
        errno = EINVAL;
        return -1;
    }
    if (!open_catalog(&cat))
        return -1;
    size_t count = 0;
    const char **encodings = module_encodings(&cat, &count);
    // Room for the encoding itself and every alias. The array is refilled for each encoding and
    // freed at the end, so fn must not keep it.
    const char **names =
        static_cast<const char **>(malloc((cat.aliases_len + 1) * sizeof(char *)));
    if (encodings == nullptr || names == nullptr) {
        // Either allocation may be the one that failed; free accepts null.
        free(encodings);
        free(names);
        icv_catalog_free(&cat);
        errno = ENOMEM;
        return -1;
    }
    for (size_t i = 0; i < count; ++i) {
        unsigned n = 0;
        names[n++] = encodings[i];
        // Every alias that leads here, once.
        for (size_t a = 0; a < cat.aliases_len; ++a) {
            const char *alias = icv_catalog_str(&cat, cat.aliases[a].name);
            // Resolving must give the same pointer that module_encodings kept, so equal text at
            // another address would not match.
            if (icv_catalog_resolve(&cat, alias) != encodings[i])
                continue;
            bool seen = false;
            // The search starts at the encoding's own name, so an alias that differs from it only
            // in case is left out.
            for (unsigned j = 0; j < n && !seen; ++j)
                seen = icv_same_name(names[j], alias);
            if (!seen)
                names[n++] = alias;
        }
        // A nonzero result from fn ends the listing early, but the call still returns 0.
        if (fn(n, names, data) != 0)
            break;
    }
    free(encodings);
    free(names);
    icv_catalog_free(&cat);
    return 0;
}

ICV_PUBLIC int icv_list_conversions(int (*fn)(const char *, const char *, int, void *),
                                    void *data) {
    icv_catalog cat;
    if (fn == nullptr) {
        errno = EINVAL;
        return -1;
    }
    if (!open_catalog(&cat))
        return -1;
    size_t m = cat.modules_len;
    conversion *list = static_cast<conversion *>(malloc((m + 1) * sizeof(conversion)));
    if (list == nullptr) {
        icv_catalog_free(&cat);
        errno = ENOMEM;
        return -1;
    }
    size_t n = 0;
    for (size_t i = 0; i < m; ++i)
        list[n++] = {icv_catalog_str(&cat, cat.modules[i].from),
                     icv_catalog_str(&cat, cat.modules[i].to)};
    qsort(list, n, sizeof *list, by_pair);
    for (size_t i = 0; i < n; ++i)
        // Every pair is a module of its own: none is chained.
        if (fn(list[i].from, list[i].to, 0, data) != 0)
            break;
    free(list);
    icv_catalog_free(&cat);
    return 0;
}
