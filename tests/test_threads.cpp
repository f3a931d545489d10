// Sixteen threads, each with handles of its own, convert a module's corpus
// in random chunks at the same time; every output equals the single-thread
// one.  Run for every registered module; built with TSan or ASan, for one
// module per loop.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "module_registry.h"

namespace {

// The seed fixes each chunk size (1 to 5000 bytes) and each output room (1 to 65536), so different
// seeds split the same text differently and must still give identical output.
std::string convert(const module_api &a, const std::string &text, int flags, unsigned seed) {
    std::mt19937 rng(seed);
    void *cd = a.open_attr(flags, nullptr);
    std::string out, buf(1 << 16, '\0');
    size_t pos = 0;
    while (pos < text.size()) {
        size_t chunk = std::min<size_t>(1 + rng() % 5000, text.size() - pos);
        // Bytes of a character cut by the chunk's end. With pos 0, chunk 5 and one byte left at
        // EINVAL, pos moves to 4 and the next chunk rereads that byte.
        size_t carried = 0;
        const char *in = text.data() + pos;
        size_t left = chunk;
        while (left > 0) {
            char *o = buf.data();
            size_t room = 1 + rng() % buf.size();
            size_t r = a.iconv(cd, &in, &left, &o, &room);
            // Saved at once, since the append below may allocate and change errno.
            int err = errno;
            out.append(buf.data(), (size_t)(o - buf.data()));
            if (r == (size_t)-1 && err == EILSEQ)
                std::abort(); // the corpus is clean
            if (r == (size_t)-1 && err == EINVAL) {
                carried = left; // the rest comes with the next chunk
                break;
            }
        }
        pos += chunk - carried;
        // A character cut by the end of the text can never be completed; without this break the
        // loop would reread it forever.
        if (pos + carried == text.size() && carried)
            break;
    }
    char *o = buf.data();
    size_t room = buf.size();
    a.iconv(cd, nullptr, nullptr, &o, &room);
    out.append(buf.data(), (size_t)(o - buf.data()));
    a.close(cd);
    return out;
}

class Threads : public ::testing::TestWithParam<module_build> {};

TEST_P(Threads, IndependentHandlesGiveTheSingleThreadOutput) {
    std::string text = corpus_of(*GetParam().module);
    ASSERT_GT(text.size(), 100000u);
    module_api a = module_api::load(GetParam().path());
    const int flag_sets[] = {0, ICVF_HEX_ILLEGAL, ICVF_UNHEX_ILLEGAL};
    std::vector<std::string> expected;
    for (int flags : flag_sets)
        expected.push_back(convert(a, text, flags, 1));
    std::atomic<int> ready{0}, mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            while (ready < 16) // start together, giving the core to those not yet started
                std::this_thread::yield();
            for (int k = 0; k < 3; ++k)
                if (convert(a, text, flag_sets[k], 100 + t * 3 + k) != expected[k])
                    ++mismatches;
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(mismatches, 0);
}

#ifdef ICV_THREADS_ONE_MODULE_PER_LOOP
INSTANTIATE_TEST_SUITE_P(Modules, Threads, ::testing::ValuesIn(one_module_per_loop()),
                         build_test_name);
#else
INSTANTIATE_TEST_SUITE_P(Modules, Threads, ::testing::ValuesIn(module_list()), build_test_name);
#endif

} // namespace
