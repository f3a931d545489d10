/*
 * Wraps the reference model's functions in captureless lambdas that fit the module's entry point
 * signatures, and returns them as a module_api. The mapping is loaded before the table is built,
 * and the program aborts if that fails. Handles are ref_state blocks that pass through as void
 * pointers from open to close. The model reports errors through an int, which the wrappers carry
 * over to errno.
 */
#ifndef MODEL_API_H
#define MODEL_API_H

// The reference model behind the same entry points as a loaded module, so
// a test that drives a module can drive the model the same way and compare.

#include <errno.h>

#include <cstdlib>

#include "euckr_ucs4be_model.h"
#include "module_api.h"

inline module_api model_api() {
    // A static, so the mapping file is read on the first call only.
    static const bool loaded =
        ref_load_mapping(ICV_SOURCE_DIR "/generators/data/euc_kr_codec.txt") == 0;
    if (!loaded)
        std::abort();
    // Entries not set below stay null, among them lib_version and the generic_ functions, so tests
    // must not use those on the model.
    module_entries a{};
    a.open_attr = [](int flags, void *) -> void * {
        auto *s = static_cast<ref_state *>(std::malloc(sizeof(ref_state)));
        ref_open(s, (uint32_t)flags);
        return s;
    };
    a.open = []() -> void * {
        auto *s = static_cast<ref_state *>(std::malloc(sizeof(ref_state)));
        ref_open(s, 0);
        return s;
    };
    a.iconv = [](void *cd, const char **in, size_t *in_left, char **out,
                 size_t *out_left) -> size_t {
        auto *s = static_cast<ref_state *>(cd);
        int err = 0;
        size_t r;
        if (in == nullptr || *in == nullptr) {
            // A reset leaves errno alone when it succeeds.
            r = ref_reset(s, reinterpret_cast<unsigned char **>(out), out_left, &err);
            if (r == 0)
                return r;
        } else {
            r = ref_iconv(s, reinterpret_cast<const unsigned char **>(in), in_left,
                          reinterpret_cast<unsigned char **>(out), out_left, &err);
        }
        // Conversions store err even on success, which replaces whatever errno the caller had set
        // before.
        errno = err;
        return r;
    };
    a.close = [](void *cd) { std::free(cd); };
    a.iconvstr = [](const char *in, size_t *in_len, char *out, size_t *out_len,
                    int flags) -> size_t {
        int err = 0;
        size_t r = ref_iconvstr(reinterpret_cast<const unsigned char *>(in), in_len,
                                reinterpret_cast<unsigned char *>(out), out_len, flags, &err);
        errno = err;
        return r;
    };
    a.iconvctl = [](void *cd, int request, void *arg) -> int {
        int err = 0;
        int r = ref_iconvctl(static_cast<ref_state *>(cd), request, static_cast<int *>(arg), &err);
        if (r != 0)
            errno = err;
        return r;
    };
    // The result holds no library conversion, so its destructor closes nothing.
    return module_api::of_entries(a);
}

#endif
