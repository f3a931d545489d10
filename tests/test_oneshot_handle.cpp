// A one-shot conversion runs on a private handle of its own, which never
// loads the transliteration library and keeps the encodings' private data
// on the stack.  Seen from the caller it must be exactly the conversion on
// a handle opened with the two one-shot flags and marked as a one-shot
// state: convert, then flush unless the room ran out, then close.  Run for
// every build of every registered module, over its fixtures and pieces of
// its corpus, with every output room up to a few characters' worth.

#include <errno.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "module_registry.h"

namespace {

struct outcome {
    size_t result;
    int err;
    size_t in_left, room_left;
    std::string out; // the whole buffer, so bytes past the room count too
    bool operator==(const outcome &) const = default;
    friend void PrintTo(const outcome &o, std::ostream *os) {
        *os << "result " << (ptrdiff_t)o.result << " errno " << o.err << " in left " << o.in_left
            << " room left " << o.room_left;
    }
};

outcome one_shot(const module_api &m, const std::string &text, size_t room, int flags) {
    outcome o{0, 0, text.size(), room, std::string(room + 8, '\x5A')};
    errno = 0;
    o.result = m.iconvstr(text.data(), &o.in_left, o.out.data(), &o.room_left, flags);
    o.err = errno;
    return o;
}

// The same conversion on an opened handle, step by step.
outcome on_an_opened_handle(const module_api &m, const std::string &text, size_t room,
                            int flags) {
    outcome o{0, 0, text.size(), room, std::string(room + 8, '\x5A')};
    void *cd = m.open_attr(flags & (ICVF_SKIP_NUL | ICVF_SUBST_ILLEGAL), nullptr);
    if (cd == ICV_FAILURE_HANDLE)
        std::abort();
    generic_state *st = static_cast<generic_state *>(cd);
    st->via_iconvstr = 1;
    const char *in = text.data();
    char *out = o.out.data();
    errno = 0;
    o.result = m.iconv(cd, &in, &o.in_left, &out, &o.room_left);
    int error = st->error;
    if (error == 0) {
        if (m.iconv(cd, nullptr, &o.in_left, &out, &o.room_left) == (size_t)-1)
            o.result = (size_t)-1;
    } else if (error == EILSEQ || error == EINVAL) {
        m.iconv(cd, nullptr, &o.in_left, &out, &o.room_left);
        errno = error;
    }
    o.err = errno;
    m.close(cd);
    return o;
}

class OneShotHandle : public ::testing::TestWithParam<module_build> {};

TEST_P(OneShotHandle, ConvertsAsAnOpenedHandleDoes) {
    const registered_module &mod = *GetParam().module;
    const module_api &m = GetParam().api();
    std::vector<std::string> texts = fixtures_of(mod).texts;
    std::string corpus = corpus_of(mod);
    std::mt19937 rng(31);
    for (int i = 0; i < 40; ++i)
        texts.push_back(corpus.substr(rng() % (corpus.size() - 200), 1 + rng() % 200));
    size_t unit = fixtures_of(mod).largest_unit;
    long cases = 0;
    for (const std::string &text : texts)
        for (int flags : {0, (int)ICVF_SKIP_NUL, (int)ICVF_SUBST_ILLEGAL, -1})
            for (size_t room = 0; room <= unit * text.size() + 8; room += 1 + room / 16) {
                ASSERT_EQ(one_shot(m, text, room, flags), on_an_opened_handle(m, text, room, flags))
                    << "text of " << text.size() << " bytes, flags " << flags << ", room " << room;
                ++cases;
            }
    std::printf("%s: %ld one-shot conversions as on an opened handle\n", mod.name.c_str(), cases);
}

INSTANTIATE_TEST_SUITE_P(Modules, OneShotHandle, ::testing::ValuesIn(module_builds()),
                         build_test_name);

} // namespace
