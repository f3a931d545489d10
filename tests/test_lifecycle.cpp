// Opening and closing handles through the loaded module.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "module_api.h"

namespace {

// The library the module finds: the one beside it, else the fixed path.
void *open_expected_translit_library() {
    std::string module = ICV_MODULE_PATH, fixed = ICV_TRANSLIT_PATH;
    std::string beside = module.substr(0, module.rfind('/') + 1) + fixed.substr(fixed.rfind('/') + 1);
    void *lib = dlopen(beside.c_str(), RTLD_LAZY);
    return lib ? lib : dlopen(fixed.c_str(), RTLD_LAZY);
}

TEST(Lifecycle, VersionIsOne) { EXPECT_EQ(*module_api::get().lib_version, 1); }

TEST(Lifecycle, OpenBindsThePairWithFlagsClear) {
    const module_api &m = module_api::get();
    void *cd = m.open();
    ASSERT_NE(cd, ICV_FAILURE_HANDLE);
    ASSERT_NE(cd, nullptr);
    auto *st = static_cast<generic_state *>(cd);
    EXPECT_EQ(st->from_enc, m.euckr);
    EXPECT_EQ(st->to_enc, m.ucs4be);
    EXPECT_EQ(st->flags, 0u);
    EXPECT_EQ(st->from_enc_udata, nullptr); // EUC-KR keeps no private data
    EXPECT_NE(st->to_enc_udata, nullptr);   // the UCS-4 byte-order word
    // Open succeeds whether or not the transliteration library is on this
    // machine, and binds its function exactly when the library has one.
    void *lib = open_expected_translit_library();
    void *fn = lib ? dlsym(lib, "transliterate") : nullptr;
    EXPECT_EQ(st->translit_lib != nullptr, lib != nullptr);
    EXPECT_EQ(reinterpret_cast<void *>(st->translit_fn), fn);
    if (lib)
        dlclose(lib);
    m.close(cd);
}

TEST(Lifecycle, OpenAttrStoresTheWholeFlagsWord) {
    const module_api &m = module_api::get();
    int dummy;
    for (void *second : {static_cast<void *>(nullptr), static_cast<void *>(&dummy)}) {
        void *cd = m.open_attr((int)0xDEAD0102u, second);
        ASSERT_NE(cd, ICV_FAILURE_HANDLE);
        EXPECT_EQ(static_cast<generic_state *>(cd)->flags, 0xDEAD0102u);
        m.close(cd);
    }
}

TEST(Lifecycle, CloseNullHandleIsEbadf) {
    errno = 0;
    module_api::get().close(nullptr);
    EXPECT_EQ(errno, EBADF);
}

TEST(Lifecycle, HandlesAreIndependent) {
    handle a, b(ICVF_DROP_ILLEGAL);
    bytes bad = {'A', 0xB0, 0x41};
    call_result ra = iconv_call(a.cd, bad, 64);
    call_result rb = iconv_call(b.cd, bad, 64);
    EXPECT_EQ(ra.err, EILSEQ); // flags clear: illegal input fails the call
    EXPECT_EQ(rb.result, 0u);
    EXPECT_EQ(a.state()->flags, 0u);
    EXPECT_EQ(*static_cast<uint32_t *>(b.state()->to_enc_udata) & 0xFFF, 0x101u);
    flush_call(a.cd, 16); // resets a's byte-order word only
    EXPECT_EQ(*static_cast<uint32_t *>(a.state()->to_enc_udata) & 0xFFF, 0u);
    EXPECT_EQ(*static_cast<uint32_t *>(b.state()->to_enc_udata) & 0xFFF, 0x101u);
}

} // namespace
