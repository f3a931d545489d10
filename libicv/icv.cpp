// The public interface: opening by name, converting, flags, listing.

#include "icv.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "icv_catalog.h"
#include "icv_conv.h"
#include "icv_error.h"
#include "icv_module_dir.h"
#include "icv_names.h"
#include "icv_public.h"

namespace {

// The same value iconv_open uses for failure. The cast from an integer cannot appear in a constant
// expression, so this is const rather than constexpr.
icv_t const FAILED = reinterpret_cast<icv_t>(-1);

// Both null and FAILED are turned away before a handle is dereferenced, so passing on a failed
// icv_open result gives EBADF instead of a crash.
bool usable(icv_t cd) { return cd != nullptr && cd != FAILED; }

// Lets a caller set errno and return the failure value in one statement.
icv_t fail(int e) {
    errno = e;
    return FAILED;
}

// The zeroed memory matters: free_conv may run before every stage is open, and a null chain marks
// a conversion through one module.
icv_conv *new_conv() { return static_cast<icv_conv *>(calloc(1, sizeof(icv_conv))); }

void free_conv(icv_conv *c) {
    int e = errno;
    icv_stage_close(&c->module);
    free(c);
    errno = e;
}

// The pair's module, or with compose its twin that reads the source with
// the source's composition table.
bool module_path(char *buf, size_t size, const char *dir, const char *from, const char *to,
                 bool compose) {
    int n = snprintf(buf, size, "%s/%s%s%%%s.so", dir, compose ? "compose/" : "", from, to);
    return n >= 0 && (size_t)n < size;
}

icv_t open_direct(const char *path, unsigned flags) {
    icv_conv *c = new_conv();
    if (c == nullptr)
        return fail(ENOMEM);
    if (icv_stage_open(&c->module, path, flags) != 0) {
        free_conv(c);
        return FAILED;
    }
    return c;
}

// Parses a code and names the trouble; false with errno EINVAL.
bool parse(const char *code, const char *role, char *name, unsigned *flags, bool *compose) {
    const char *why = "";
    if (code == nullptr) {
        icv_set_error("no %s encoding given", role);
    } else if (!icv_parse_code(code, name, flags, compose, &why)) {
        icv_set_error("%s encoding '%s' %s", role, code, why);
    } else {
        return true;
    }
    errno = EINVAL;
    return false;
}

bool load_catalog(icv_catalog *cat, char *dir, size_t size) {
    if (!icv_current_module_dir(dir, size)) {
        icv_set_error("the module folder's name is too long");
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

} // namespace

ICV_PUBLIC icv_t icv_open(const char *tocode, const char *fromcode) {
    icv_clear_error();
    char to[ICV_NAME_MAX + 1], from[ICV_NAME_MAX + 1];
    unsigned flags = 0, from_flags = 0;
    bool compose = false;
    // Suffixes on the source name are accepted and ignored, as the C
    // library's iconv_open does, but for //COMPOSE.
    if (!parse(tocode, "target", to, &flags, nullptr) ||
        !parse(fromcode, "source", from, &from_flags, &compose))
        return FAILED;

    char dir[PATH_MAX];
    icv_catalog cat;
    if (!load_catalog(&cat, dir, sizeof dir))
        return fail(icv_short_of(errno) ? errno : EINVAL);
    char f[ICV_NAME_MAX + 1], t[ICV_NAME_MAX + 1];
    snprintf(f, sizeof f, "%s", icv_catalog_resolve(&cat, from));
    snprintf(t, sizeof t, "%s", icv_catalog_resolve(&cat, to));
    bool direct = icv_catalog_has_module(&cat, f, t);
    icv_catalog_free(&cat);

    char path[PATH_MAX];
    if (!direct) {
        icv_set_error("no module converts %s to %s (looked in %s)", f, t, dir);
        return fail(EINVAL);
    }
    if (!module_path(path, sizeof path, dir, f, t, compose)) {
        icv_set_error("the module folder's name is too long: %s", dir);
        return fail(EINVAL);
    }
    if (compose && access(path, F_OK) != 0) {
        icv_set_error("%s text cannot be composed (//COMPOSE): no module %s in %s", f,
                      path + strlen(dir) + 1, dir);
        return fail(EINVAL);
    }
    return open_direct(path, flags);
}

ICV_PUBLIC icv_t icv_open_module(const char *path) {
    icv_clear_error();
    if (path == nullptr) {
        icv_set_error("no module file given");
        return fail(EINVAL);
    }
    // No suffixes are parsed here, so the conversion starts with no flags.
    return open_direct(path, 0);
}

ICV_PUBLIC size_t icv(icv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf,
                      size_t *outbytesleft) {
    if (!usable(cd)) {
        errno = EBADF;
        return (size_t)-1;
    }
    if (cd->broken) {
        errno = EIO;
        return (size_t)-1;
    }
    bool flush = inbuf == nullptr || *inbuf == nullptr;
    bool has_out = outbuf != nullptr && *outbuf != nullptr;
    if ((!flush && (inbytesleft == nullptr || !has_out)) || (has_out && outbytesleft == nullptr)) {
        errno = EFAULT;
        return (size_t)-1;
    }
    const char *in = flush ? nullptr : *inbuf;
    size_t r = icv_stage_call(&cd->module, &cd->broken, inbuf ? &in : nullptr, inbytesleft,
                              outbuf, outbytesleft);
    if (!flush)
        *inbuf = const_cast<char *>(in);
    return r;
}

ICV_PUBLIC int icv_close(icv_t cd) {
    if (!usable(cd)) {
        errno = EBADF;
        return -1;
    }
    free_conv(cd);
    return 0;
}

ICV_PUBLIC int icv_ctl(icv_t cd, int request, void *arg) {
    if (!usable(cd)) {
        errno = EBADF;
        return -1;
    }
    if (cd->broken) {
        errno = EIO;
        return -1;
    }
    return cd->module.iconvctl(cd->module.cd, request, arg);
}

ICV_PUBLIC int icv_get_flags(icv_t cd, unsigned *flags) {
    int value = 0;
    if (flags == nullptr) {
        errno = EINVAL;
        return -1;
    }
    if (icv_ctl(cd, ICVCTL_GET_FLAGS, &value) != 0)
        return -1;
    *flags = (unsigned)value;
    return 0;
}

ICV_PUBLIC int icv_set_flags(icv_t cd, unsigned flags) {
    // The flags word travels through the int interface bit for bit; icv_get_flags casts it back.
    int value = (int)flags;
    return icv_ctl(cd, ICVCTL_SET_FLAGS, &value);
}

ICV_PUBLIC void *icv_module_symbol(icv_t cd, const char *name) {
    if (!usable(cd) || name == nullptr)
        return nullptr;
    return dlsym(cd->module.dl, name);
}

ICV_PUBLIC void *icv_module_handle(icv_t cd) {
    if (!usable(cd))
        return nullptr;
    return cd->module.cd;
}

ICV_PUBLIC int icv_canonical_name(const char *name, char *buf, size_t size) {
    icv_clear_error();
    if (name == nullptr || buf == nullptr || !icv_valid_name(name, strlen(name))) {
        icv_set_error("'%s' is not a valid encoding name", name ? name : "(null)");
        errno = EINVAL;
        return -1;
    }
    char dir[PATH_MAX];
    icv_catalog cat;
    const char *canonical = name;
    bool loaded = load_catalog(&cat, dir, sizeof dir);
    if (!loaded && icv_short_of(errno))
        return -1; // the name as it is could be wrong
    if (loaded)
        canonical = icv_catalog_resolve(&cat, name);
    size_t n = strlen(canonical);
    int r = 0;
    if (n >= size) {
        errno = ERANGE;
        r = -1;
    } else {
        memcpy(buf, canonical, n + 1);
    }
    if (loaded)
        icv_catalog_free(&cat);
    return r;
}
