#ifndef MODULE_API_H
#define MODULE_API_H

// The built module, reached by symbol name as a host reaches it.  The
// library loads it (icv_open_module checks it as every host of the library
// does) and keeps it loaded for as long as the module_api lives; the tests
// then call the module's own entry points.

#include <errno.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "generic_iconv.h"
#include "icv.h"

// The module's exports the tests call.
struct module_entries {
    void *(*open)(void);
    void *(*open_attr)(int, void *);
    size_t (*iconv)(void *, const char **, size_t *, char **, size_t *);
    void (*close)(void *);
    size_t (*iconvstr)(const char *, size_t *, char *, size_t *, int);
    int (*iconvctl)(void *, int, void *);
    const int *lib_version;
    int (*generic_open)(generic_state *);
    void (*generic_close)(generic_state *);
    size_t (*generic_iconv)(generic_state *, const unsigned char **, size_t *,
                            unsigned char **, size_t *);
    // Exported by the modules of EUC-KR and of UCS-4BE; null elsewhere.
    const enc_desc *euckr;
    const enc_desc *ucs4be;
    int (*mbtowc)(void *, wchar_t *, const char *, size_t);
    int (*wctomb)(void *, char *, wchar_t);
};

struct module_api : module_entries {
    // The module under test, in a program that tests one module.
    static const module_api &get() {
#ifdef ICV_MODULE_PATH
        static const module_api api = load(ICV_MODULE_PATH);
        return api;
#else
        std::fprintf(stderr, "this program names no module under test\n");
        std::abort();
#endif
    }

    // Any module or build of one, by path.
    static module_api load(const char *path) {
        module_api a;
        a.loaded = icv_open_module(path);
        if (a.loaded == (icv_t)-1) {
            std::fprintf(stderr, "cannot load %s: %s\n", path, icv_last_error());
            std::abort();
        }
        a.bind("_icv_open", a.open);
        a.bind("_icv_open_attr", a.open_attr);
        a.bind("_icv_iconv", a.iconv);
        a.bind("_icv_close", a.close);
        a.bind("_icv_iconvstr", a.iconvstr);
        a.bind("_icv_iconvctl", a.iconvctl);
        a.bind("_lib_version", a.lib_version);
        a.bind("_generic_iconv_open", a.generic_open);
        a.bind("_generic_iconv_close", a.generic_close);
        a.bind("_generic_iconv", a.generic_iconv);
        a.bind("euckr_desc", a.euckr, false);
        a.bind("ucs4be_desc", a.ucs4be, false);
        a.bind("__mbtowc_euc_euckr", a.mbtowc, false);
        a.bind("__wctomb_euc_euckr", a.wctomb, false);
        return a;
    }

    // Entry points that belong to no loaded module (a model of one).
    static module_api of_entries(const module_entries &e) {
        module_api a;
        static_cast<module_entries &>(a) = e;
        return a;
    }

    // An exported object of the module by name, or null.
    const void *symbol(const char *name) const { return icv_module_symbol(loaded, name); }

    module_api(module_api &&o) noexcept
        : module_entries(o), loaded(std::exchange(o.loaded, nullptr)) {}
    module_api &operator=(module_api &&o) noexcept {
        std::swap(static_cast<module_entries &>(*this), static_cast<module_entries &>(o));
        std::swap(loaded, o.loaded);
        return *this;
    }
    // Closing the library's conversion unloads the module unless something
    // else holds it.
    ~module_api() {
        if (loaded != nullptr)
            icv_close(loaded);
    }

private:
    icv_t loaded = nullptr; // the library's conversion that holds the module

    module_api() : module_entries{} {}

    template <class T>
    void bind(const char *name, T &slot, bool required = true) {
        void *sym = icv_module_symbol(loaded, name);
        if (!sym && required) {
            std::fprintf(stderr, "module lacks %s\n", name);
            std::abort();
        }
        slot = reinterpret_cast<T>(sym);
    }
};

using bytes = std::vector<unsigned char>;

// The result of a failed call.
inline constexpr size_t FAIL = (size_t)-1;

// UCS-4BE bytes of a list of code points.
inline bytes ucs4be(std::initializer_list<uint32_t> codes) {
    bytes out;
    for (uint32_t c : codes)
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back((unsigned char)(c >> shift));
    return out;
}

inline bytes ucs4be_text(const std::string &ascii) {
    bytes out;
    for (unsigned char c : ascii) {
        bytes one = ucs4be({c});
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

inline bytes cat(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// What one conversion call did.
struct call_result {
    size_t result;
    int err;          // errno after the call
    size_t consumed;  // input bytes used
    bytes output;     // bytes written
    bool overrun;     // a byte past the output room was touched
};

// One _icv_iconv call with exactly `room` bytes of output room, guarded by
// canary bytes so a write past the room shows.
inline call_result iconv_call(void *cd, const bytes &input, size_t room,
                              const module_api &m = module_api::get()) {
    constexpr unsigned char CANARY = 0xA5;
    std::vector<char> out(room + 16, (char)CANARY);
    static const char empty = 0; // an empty input is still a non-null pointer
    const char *in = input.empty() ? &empty : reinterpret_cast<const char *>(input.data());
    const char *in_start = in;
    size_t in_left = input.size();
    char *o = out.data();
    size_t o_left = room;
    errno = 12345;
    size_t r = m.iconv(cd, &in, &in_left, &o, &o_left);
    call_result c{r, errno, input.size() - in_left, {}, false};
    size_t written = room - o_left;
    if ((size_t)(o - out.data()) != written ||
        (size_t)(in - in_start) != c.consumed)
        std::abort(); // pointers and counts must move together
    c.output.assign(out.begin(), out.begin() + (long)written);
    for (size_t i = room; i < out.size(); ++i)
        c.overrun |= (unsigned char)out[i] != CANARY;
    return c;
}

// A handle opened with the given flags, closed at scope end.
struct handle {
    const module_api &m;
    void *cd;
    explicit handle(uint32_t flags = 0, const module_api &module = module_api::get())
        : m(module), cd(module.open_attr((int)flags, nullptr)) {
        if (cd == ICV_FAILURE_HANDLE)
            std::abort();
    }
    ~handle() { m.close(cd); }
    handle(const handle &) = delete;
    handle &operator=(const handle &) = delete;
    generic_state *state() const { return static_cast<generic_state *>(cd); }
};

// A flush: _icv_iconv without input.
inline call_result flush_call(void *cd, size_t room, const module_api &m = module_api::get()) {
    std::vector<char> out(room + 1);
    char *o = out.data();
    size_t o_left = room;
    errno = 0;
    size_t r = m.iconv(cd, nullptr, nullptr, &o, &o_left);
    call_result c{r, errno, 0, {}, false};
    c.output.assign(out.begin(), out.begin() + (long)(room - o_left));
    return c;
}

// One row of a table of conversion calls, and its check.
struct call_case {
    const char *what;
    uint32_t flags;
    bytes input;
    size_t room;
    size_t result; // (size_t)-1 for failure
    int err;
    size_t consumed;
    bytes output;
    friend void PrintTo(const call_case &c, std::ostream *os) { *os << c.what; }
};

inline void check_call_case(const call_case &c, const module_api &m = module_api::get()) {
    handle h(c.flags, m);
    call_result r = iconv_call(h.cd, c.input, c.room, m);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.consumed, c.consumed);
    EXPECT_EQ(r.output, c.output);
    EXPECT_FALSE(r.overrun);
}

#endif
