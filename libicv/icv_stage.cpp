#include "icv_stage.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "icv_error.h"
#include "icv_module_file.h"

namespace {

void *const FAILURE_HANDLE = reinterpret_cast<void *>(-1);

// Fn is deduced from the slot, so the symbol is cast to the type the slot declares. On failure the
// slot keeps its old value.
template <class Fn>
bool bind(icv_stage *s, const char *symbol, Fn &slot) {
    void *sym = dlsym(s->dl, symbol);
    if (sym == nullptr) {
        icv_set_error("%s: the module has no entry point %s", s->name, symbol);
        return false;
    }
    slot = reinterpret_cast<Fn>(sym);
    return true;
}

// The pointer moved forward by as much as the count went down.
bool moved_well(const void *before, size_t left_before, const void *after, size_t left_after) {
    uintptr_t b = (uintptr_t)before, a = (uintptr_t)after;
    return a >= b && left_after <= left_before && a - b == left_before - left_after;
}

} // namespace

int icv_stage_open(icv_stage *s, const char *path, unsigned flags) {
    *s = icv_stage{};
    const char *slash = strrchr(path, '/');
    snprintf(s->name, sizeof s->name, "%s", slash ? slash + 1 : path);
    char real[PATH_MAX];
    if (icv_check_module_file(path, real, sizeof real) != 0)
        return -1;
    s->dl = dlopen(real, RTLD_NOW | RTLD_LOCAL);
    if (s->dl == nullptr) {
        const char *why = dlerror();
        icv_set_error("%s: cannot load the module: %s", path, why ? why : "unknown error");
        errno = ELIBBAD;
        return -1;
    }
    void *(*open)(void) = nullptr;
    size_t (*iconvstr)(const char *, size_t *, char *, size_t *, int) = nullptr;
    const int *version = nullptr;
    bool ok = bind(s, "_icv_open", open) && bind(s, "_icv_open_attr", s->open_attr) &&
              bind(s, "_icv_iconv", s->iconv) && bind(s, "_icv_close", s->close) &&
              bind(s, "_icv_iconvstr", iconvstr) && bind(s, "_icv_iconvctl", s->iconvctl) &&
              bind(s, "_lib_version", version);
    if (ok && *version != 1) {
        icv_set_error("%s: the module's _lib_version is %d, not 1", s->name, *version);
        ok = false;
    }
    if (!ok) {
        dlclose(s->dl);
        s->dl = nullptr;
        errno = ELIBBAD;
        return -1;
    }
    errno = 0;
    s->cd = s->open_attr((int)flags, nullptr);
    if (s->cd == FAILURE_HANDLE || s->cd == nullptr) {
        int e = s->cd == nullptr ? ELIBBAD : (errno ? errno : ENOMEM);
        icv_set_error("%s: the module's open failed: %s", s->name, strerror(e));
        dlclose(s->dl);
        s->dl = nullptr;
        s->cd = nullptr;
        errno = e;
        return -1;
    }
    return 0;
}

void icv_stage_close(icv_stage *s) {
    // The handle goes first, as its close function is code inside the library unloaded next.
    // Clearing the stage makes a second close harmless.
    if (s->cd != nullptr)
        s->close(s->cd);
    if (s->dl != nullptr)
        dlclose(s->dl);
    *s = icv_stage{};
}

size_t icv_stage_call(icv_stage *s, bool *broken, const char **in, size_t *inleft,
                      char **out, size_t *outleft) {
    const char *i0 = in ? *in : nullptr;
    size_t il0 = inleft ? *inleft : 0;
    char *o0 = out ? *out : nullptr;
    size_t ol0 = outleft ? *outleft : 0;
    const char *i = i0;
    size_t il = il0;
    char *o = o0;
    size_t ol = ol0;
    errno = 0;
    size_t r = s->iconv(s->cd, in ? &i : nullptr, inleft ? &il : nullptr, out ? &o : nullptr,
                        outleft ? &ol : nullptr);
    // Read at once, before any other call can overwrite it.
    int e = errno;
    const char *what = nullptr;
    // A null buffer, as in a reset, has no movement to check.
    if (i0 != nullptr && inleft != nullptr && !moved_well(i0, il0, i, il))
        what = "input";
    else if (o0 != nullptr && outleft != nullptr && !moved_well(o0, ol0, o, ol))
        what = "output";
    else if (r == (size_t)-1 && e == 0)
        what = "result";
    if (what != nullptr) {
        icv_set_error("%s: the module broke its contract (%s %s); the conversion is refused "
                      "from now on",
                      s->name, what,
                      what[0] == 'r' ? "is a failure without an error number"
                                     : "pointer and count moved inconsistently");
        *broken = true;
        errno = EIO;
        return (size_t)-1;
    }
    if (in)
        *in = i;
    if (inleft)
        *inleft = il;
    if (out)
        *out = o;
    if (outleft)
        *outleft = ol;
    // Restores the module's value, which is 0 if it set none.
    errno = e;
    return r;
}
