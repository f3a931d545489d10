// Every registered module whose source and target have models
// (reference/encoding_models.h) against the source's reader and the
// target's writer composed, on the fixtures of its source under the flag
// sets of the harnesses, in one call and a flush: the bytes, the error and
// where the conversion stopped, and the count of non-identical bytes of a
// conversion that succeeded.  The fuzz target fuzz_modules judges them by
// the same models on any input.

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "encoding_models.h"
#include "module_registry.h"

namespace {

ref::outcome by_module(const module_api &m, uint32_t flags, const std::string &text) {
    handle h(flags, m);
    call_result c = iconv_call(h.cd, bytes(text.begin(), text.end()), 16 * text.size() + 64, m);
    ref::outcome o;
    o.output.assign(c.output.begin(), c.output.end());
    o.stopped = c.consumed;
    if (c.result == FAIL) {
        o.err = c.err;
        return o;
    }
    call_result f = flush_call(h.cd, 64, m);
    o.output.append(f.output.begin(), f.output.end());
    o.result = c.result;
    return o;
}

const registered_module *module_of(const std::string &from, const std::string &to) {
    for (const registered_module &m : registered_modules())
        if (m.name == from + "%" + to)
            return &m;
    return nullptr;
}

// The models' way to the tables of other encodings: the shipped modules.
bool convert(const char *from, const char *to, const std::string &in, std::string &out) {
    const registered_module *m = module_of(from, to);
    if (!m)
        return false;
    ref::outcome o = by_module(module_build{m, false}.api(), 0, in);
    out = o.output;
    return o.err == 0 && o.result == 0;
}

TEST(PairModels, ModelledModulesOnTheirFixtures) {
    size_t judged = 0;
    for (const registered_module &m : registered_modules()) {
        std::string from = m.name.substr(0, m.name.find('%'));
        std::string to = m.name.substr(m.name.find('%') + 1);
        ref::outcome probe;
        if (!ref::model_pair(from.c_str(), to.c_str(), 0, nullptr, 0, convert, probe))
            continue;
        ++judged;
        for (bool generic : {false, true}) {
            if (generic && !m.has_loop)
                continue;
            const module_api &api = module_build{&m, generic}.api();
            for (uint32_t flags : fixture_flag_sets()) {
                if (flags & (ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID))
                    continue; // the models restore nothing
                for (const std::string &text : fixtures_of(m).texts) {
                    ref::outcome model;
                    ref::model_pair(from.c_str(), to.c_str(), flags,
                                    reinterpret_cast<const unsigned char *>(text.data()),
                                    text.size(), convert, model);
                    ref::outcome got = by_module(api, flags, text);
                    SCOPED_TRACE(m.name + (generic ? " (generic)" : "") + ", flags " +
                                 std::to_string(flags) + ", text " + ::testing::PrintToString(text));
                    EXPECT_EQ(got.output, model.output);
                    EXPECT_EQ(got.err, model.err);
                    EXPECT_EQ(got.stopped, model.stopped);
                    if (model.err == 0) {
                        EXPECT_EQ(got.result, model.result);
                    }
                }
            }
        }
    }
    // Every pair of UTF-8, UCS-4BE, ISO-2022-KR, ASCII and the six UTF-16
    // and UTF-32 forms.
    EXPECT_GE(judged, 100u);
}

} // namespace
