#ifndef BENCH_ENCODING_RS_H
#define BENCH_ENCODING_RS_H

// encoding_rs as one more contender: the small Rust library of bench/rust,
// loaded with dlopen, converting whole texts.  The build names either the
// library's path or why it was not built (ICV_ENCODING_RS).

#include <dlfcn.h>

#include <cstddef>
#include <string>

#include "converters.h"

struct encoding_rs_fns {
    void *(*open)(const char *, const char *) = nullptr;
    void (*close)(void *) = nullptr;
    int (*convert)(void *, const char *, size_t, char *, size_t, size_t *) = nullptr;

    // The library, or null with the reason its rows are skipped.
    static const encoding_rs_fns *load(const std::string &where, std::string *why) {
        if (where.rfind("skipped:", 0) == 0) {
            *why = where;
            return nullptr;
        }
        void *dl = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto *f = kept<encoding_rs_fns>();
        if (dl) {
            *(void **)&f->open = dlsym(dl, "icv_rs_open");
            *(void **)&f->close = dlsym(dl, "icv_rs_close");
            *(void **)&f->convert = dlsym(dl, "icv_rs_convert");
        }
        if (!f->open || !f->close || !f->convert) {
            *why = "skipped: the encoding_rs bench library did not build (" + where + ")";
            return nullptr;
        }
        return f;
    }

    // Whether encoding_rs converts from one encoding to the other at all.
    bool converts(const char *from, const char *to) const {
        void *c = open(from, to);
        close(c);
        return c != nullptr;
    }
};

// A whole text in one call: convert() does the work and finish() nothing.
struct encoding_rs_converter final : converter {
    const encoding_rs_fns &f;
    void *c;
    encoding_rs_converter(const encoding_rs_fns &fns, const char *from, const char *to)
        : f(fns), c(fns.open(from, to)) {}
    ~encoding_rs_converter() override { f.close(c); }
    bool convert(const char *&in, size_t &left, char *&out, size_t &room) override {
        size_t written = 0;
        if (f.convert(c, in, left, out, room, &written) != 0)
            return false;
        in += left;
        left = 0;
        out += written;
        room -= written;
        return true;
    }
    void finish(char *&, size_t &) override {}
};

#endif
