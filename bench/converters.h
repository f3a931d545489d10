#ifndef BENCH_CONVERTERS_H
#define BENCH_CONVERTERS_H

// The converters compared, behind one streaming interface: a module of this
// project (loaded with dlopen, reached by symbol name, as a host reaches it),
// the C library's iconv, and ICU.  convert() takes as much input as it can
// and returns false on an error other than input that ends inside a
// character.

#include <dlfcn.h>
#include <errno.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

// What is loaded stays loaded until the program ends; kept here, so that a
// leak check sees no loss.
template <class T>
T *kept() {
    static std::deque<T> all;
    return &all.emplace_back();
}

// The entry points of one loaded module.
struct module_fns {
    void *(*open)(void) = nullptr;
    void *(*open_attr)(int, void *) = nullptr;
    size_t (*iconv)(void *, const char **, size_t *, char **, size_t *) = nullptr;
    void (*close)(void *) = nullptr;
    size_t (*iconvstr)(const char *, size_t *, char *, size_t *, int) = nullptr;

    // Null when the file does not exist (a pair not built yet).
    static const module_fns *load(const std::string &path) {
        void *dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!dl)
            return nullptr;
        auto *m = kept<module_fns>();
        *(void **)&m->open = dlsym(dl, "_icv_open");
        *(void **)&m->open_attr = dlsym(dl, "_icv_open_attr");
        *(void **)&m->iconv = dlsym(dl, "_icv_iconv");
        *(void **)&m->close = dlsym(dl, "_icv_close");
        *(void **)&m->iconvstr = dlsym(dl, "_icv_iconvstr");
        if (!m->open || !m->open_attr || !m->iconv || !m->close || !m->iconvstr) {
            fprintf(stderr, "%s lacks a module entry point\n", path.c_str());
            exit(2);
        }
        return m;
    }
};

// The public interface of one build of libicv (loaded with dlopen), with the
// modules of its own build.
struct libicv_fns {
    void *(*open)(const char *, const char *) = nullptr;
    size_t (*conv)(void *, char **, size_t *, char **, size_t *) = nullptr;
    int (*close)(void *) = nullptr;

    // Null when the build has no library.
    static const libicv_fns *load(const std::string &build) {
        void *dl = dlopen((build + "/lib/libicv.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!dl)
            return nullptr;
        auto *l = kept<libicv_fns>();
        int (*set_dir)(const char *) = nullptr;
        *(void **)&l->open = dlsym(dl, "icv_open");
        *(void **)&l->conv = dlsym(dl, "icv");
        *(void **)&l->close = dlsym(dl, "icv_close");
        *(void **)&set_dir = dlsym(dl, "icv_set_module_dir");
        if (!l->open || !l->conv || !l->close || !set_dir ||
            set_dir((build + "/lib/iconv").c_str()) != 0) {
            fprintf(stderr, "%s/lib/libicv.so lacks its interface or its modules\n", build.c_str());
            exit(2);
        }
        return l;
    }
};

struct converter {
    virtual ~converter() = default;
    virtual bool convert(const char *&in, size_t &left, char *&out, size_t &room) = 0;
    // End of the text: flush whatever the converter holds.
    virtual void finish(char *&out, size_t &room) = 0;
};

struct module_converter final : converter {
    const module_fns &m;
    void *cd;
    module_converter(const module_fns &fns, int flags) : m(fns), cd(fns.open_attr(flags, nullptr)) {
        if (cd == (void *)-1)
            abort();
    }
    ~module_converter() override { m.close(cd); }
    bool convert(const char *&in, size_t &left, char *&out, size_t &room) override {
        return m.iconv(cd, &in, &left, &out, &room) != (size_t)-1 || errno == EINVAL;
    }
    void finish(char *&out, size_t &room) override { m.iconv(cd, nullptr, nullptr, &out, &room); }
};

struct libicv_converter final : converter {
    const libicv_fns &l;
    void *cd;
    libicv_converter(const libicv_fns &fns, const char *from, const char *to)
        : l(fns), cd(fns.open(to, from)) {
        if (cd == (void *)-1) {
            fprintf(stderr, "libicv cannot convert %s to %s\n", from, to);
            exit(2);
        }
    }
    ~libicv_converter() override { l.close(cd); }
    bool convert(const char *&in, size_t &left, char *&out, size_t &room) override {
        return l.conv(cd, const_cast<char **>(&in), &left, &out, &room) != (size_t)-1 ||
               errno == EINVAL;
    }
    void finish(char *&out, size_t &room) override { l.conv(cd, nullptr, nullptr, &out, &room); }
};

struct libc_converter final : converter {
    iconv_t cd;
    bool ignore;
    // With `ignore`, bad input is skipped (//IGNORE); glibc then still
    // reports EILSEQ once the buffer is done.
    libc_converter(const char *from, const char *to, bool ignore_bad = false)
        : cd(iconv_open((std::string(to) + (ignore_bad ? "//IGNORE" : "")).c_str(), from)),
          ignore(ignore_bad) {
        if (cd == (iconv_t)-1) {
            fprintf(stderr, "the C library cannot convert %s to %s\n", from, to);
            exit(2);
        }
    }
    ~libc_converter() override { iconv_close(cd); }
    static bool converts(const char *from, const char *to) {
        iconv_t c = iconv_open(to, from);
        if (c == (iconv_t)-1)
            return false;
        iconv_close(c);
        return true;
    }
    bool convert(const char *&in, size_t &left, char *&out, size_t &room) override {
        while (iconv(cd, const_cast<char **>(&in), &left, &out, &room) == (size_t)-1) {
            if (errno == EINVAL)
                return true;
            if (!(ignore && errno == EILSEQ) || left == 0)
                return ignore && errno == EILSEQ;
        }
        return true;
    }
    void finish(char *&out, size_t &room) override { iconv(cd, nullptr, nullptr, &out, &room); }
};

// ICU's names for the encodings of this project.
inline const char *icu_name(const std::string &name) {
    if (name == "UCS-4BE")
        return "UTF-32BE";
    if (name == "CP949")
        return "windows-949";
    return name.c_str();
}

struct icu_converter final : converter {
    UConverter *from = nullptr, *to = nullptr;
    UChar pivot[1024];
    UChar *pivot_source = pivot, *pivot_target = pivot;
    bool started = false;
    icu_converter(const char *from_name, const char *to_name, bool skip_bad = false) {
        UErrorCode e = U_ZERO_ERROR;
        from = ucnv_open(icu_name(from_name), &e);
        to = ucnv_open(icu_name(to_name), &e);
        if (skip_bad)
            ucnv_setToUCallBack(from, UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &e);
        if (U_FAILURE(e)) {
            fprintf(stderr, "ICU cannot convert %s to %s\n", from_name, to_name);
            exit(2);
        }
    }
    ~icu_converter() override {
        ucnv_close(from);
        ucnv_close(to);
    }
    // ICU has no converter for some encodings (JOHAB).
    static bool converts(const char *from_name, const char *to_name) {
        UErrorCode e = U_ZERO_ERROR;
        UConverter *a = ucnv_open(icu_name(from_name), &e);
        UConverter *b = ucnv_open(icu_name(to_name), &e);
        ucnv_close(a);
        ucnv_close(b);
        return U_SUCCESS(e);
    }
    bool convert(const char *&in, size_t &left, char *&out, size_t &room) override {
        return run(in, left, out, room, false);
    }
    void finish(char *&out, size_t &room) override {
        const char *in = "";
        size_t left = 0;
        run(in, left, out, room, true);
        started = false;
    }
    // One whole text in one call, converters reset first.
    bool convert_whole(const char *&in, size_t &left, char *&out, size_t &room) {
        started = false;
        return run(in, left, out, room, true);
    }

private:
    bool run(const char *&in, size_t &left, char *&out, size_t &room, bool flush) {
        UErrorCode e = U_ZERO_ERROR;
        const char *end = in + left;
        char *o = out, *o_end = out + room;
        ucnv_convertEx(to, from, &o, o_end, &in, end, pivot, &pivot_source, &pivot_target,
                       pivot + 1024, !started, flush, &e);
        started = !flush;
        left = (size_t)(end - in);
        room -= (size_t)(o - out);
        out = o;
        return U_SUCCESS(e);
    }
};

#endif
