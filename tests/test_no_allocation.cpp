// A conversion allocates nothing: malloc and friends are interposed and
// counted while a module's corpus is converted, and while one-shot
// conversions run.  Run for every build of every registered module.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc_watch.h"
#include "module_registry.h"

namespace {

class NoAllocation : public ::testing::TestWithParam<module_build> {};

TEST_P(NoAllocation, ConvertingTheCorpus) {
    std::string text = corpus_of(*GetParam().module);
    ASSERT_GT(text.size(), 100000u);
    const module_api &m = GetParam().api();
    alloc_watch::attribute_to(GetParam().path());
    std::string out(64 * 1024, '\0');
    for (int flags : {0, 0x200, 0x400}) { // plain, escaping, restoring
        alloc_watch::start();
        void *cd = m.open_attr(flags, nullptr);
        alloc_watch::stop();
        // The watch sees the module's own allocations: the state at least.
        ASSERT_GE(alloc_watch::attributed(), 1);
        const char *in = text.data();
        size_t left = text.size();
        alloc_watch::start();
        while (left > 0) {
            char *o = out.data();
            size_t room = out.size();
            if (m.iconv(cd, &in, &left, &o, &room) == (size_t)-1 && errno != E2BIG)
                break;
        }
        char *o = out.data();
        size_t room = out.size();
        m.iconv(cd, nullptr, nullptr, &o, &room);
        alloc_watch::stop();
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(alloc_watch::all(), 0) << "flags " << flags;
        m.close(cd);
    }
}

// A one-shot conversion allocates nothing, and so cannot fail for want of
// memory: its handle and the encodings' private data live on the caller's
// stack, and it never loads the transliteration library (whose lookup
// allocates in the dynamic loader, which counts here too).
TEST_P(NoAllocation, OneShotConversions) {
    const registered_module &mod = *GetParam().module;
    const module_api &m = GetParam().api();
    alloc_watch::attribute_to(GetParam().path());
    std::vector<std::string> texts = fixtures_of(mod).texts;
    texts.push_back(corpus_of(mod).substr(0, 5000));
    std::string out(64 * 1024, '\0');
    for (const std::string &text : texts) {
        for (int flags : {0, (int)ICVF_SKIP_NUL, (int)ICVF_SUBST_ILLEGAL, -1}) {
            for (size_t room : {(size_t)0, (size_t)5, out.size()}) {
                size_t in_len = text.size(), out_len = room;
                alloc_watch::start(1); // the module's first allocation would fail
                m.iconvstr(text.data(), &in_len, out.data(), &out_len, flags);
                alloc_watch::stop();
                EXPECT_EQ(alloc_watch::all(), 0) << "flags " << flags << " room " << room;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, NoAllocation, ::testing::ValuesIn(module_builds()),
                         build_test_name);

} // namespace
