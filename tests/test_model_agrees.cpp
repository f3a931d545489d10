// The module against the reference model, call by call, where the flags
// change between calls through _icv_iconvctl: every call's result, errno,
// input used and bytes written, and every control request's answer.  The
// conversions run at each CPU level the loop has kernels for, skipped at
// one this CPU lacks.

#include <errno.h>
#include <gtest/gtest.h>

#include <random>

#include "cpu_level.h"
#include "model_api.h"
#include "module_api.h"
#include "outside_references.h"

namespace {

// Text with escapes whole and cut, illegal and unmapped pairs, lone lead
// bytes, NULs and runs of characters.
std::string random_text(std::mt19937 &rng) {
    static const char *const pieces[] = {
        "IL--B0", "NI--41", "IL-", "NI", "I", "N", "IL--4", "-", "IL--g1", "NI---41",
        "\xB0\xA1", "\xC7\xD1", "\xB0\x41", "\xA2\xE8", "\xFF\xA1", "\x80", "\xB0", "\0",
        "abc", "\xC9\xA1\xFE\xFE\xA4\xD4"};
    std::string s;
    // n may be 0. run() then makes no conversion call and no control request, only the closing
    // flush.
    for (int i = 0, n = (int)(rng() % 40); i < n; ++i) {
        if (rng() % 8 == 0) {
            s += std::string(32 + rng() % 40, 'x');
        } else {
            const char *p = pieces[rng() % (sizeof pieces / sizeof pieces[0])];
            // The "\0" entry looks like an empty C string, so std::string(p) would add nothing. An
            // empty piece is therefore turned into one real NUL byte.
            s += *p ? std::string(p) : std::string(1, '\0');
        }
    }
    return s;
}

// What one run shows to its caller. Two modules agree when both members are equal, so a call that
// splits its work differently counts as a difference even if the joined output is the same.
struct step_log {
    std::vector<long> values; // results, errnos, counts, control answers in order
    std::string output;
    bool operator==(const step_log &) const = default;
};

// Converts `text` with the given steps, making control request `request`
// with `value` before call number `at`.
step_log run(const module_api &m, uint32_t flags, const std::string &text, size_t in_step,
             size_t out_step, int at, int request, int value) {
    // in_step is a by-value copy, so widening it below does not reach the next module's run. The
    // cap of 2000 calls ends runs that cannot advance, such as an out_step of 1 to 3, too small
    // for one UCS-4 character, or a text that ends in half a pair.
    step_log log;
    void *cd = m.open_attr((int)flags, nullptr);
    size_t pos = 0;
    std::string out(out_step, '\0');
    for (int call = 0; call < 2000 && pos < text.size(); ++call) {
        // A text used up in fewer calls than `at` never gets its control request. With `at` 0 the
        // request comes before the first conversion.
        if (call == at) {
            int arg = value;
            errno = 0;
            log.values.push_back(m.iconvctl(cd, request, &arg));
            log.values.push_back(errno);
            // The argument is logged after the call because a request may write its answer through
            // the pointer.
            log.values.push_back(arg);
            // Starting from -1 makes a GET_FLAGS that stores nothing visible in the log.
            int now = -1;
            m.iconvctl(cd, ICVCTL_GET_FLAGS, &now);
            log.values.push_back(now);
        }
        const char *in = text.data() + pos;
        size_t chunk = std::min(in_step, text.size() - pos), left = chunk;
        // The same buffer is filled from its start on every call, so its bytes are appended to the
        // log before the next call overwrites them.
        char *o = out.data();
        size_t room = out_step;
        size_t r = m.iconv(cd, &in, &left, &o, &room);
        int err = errno;
        log.values.insert(log.values.end(), {(long)r, err, (long)(chunk - left), (long)room});
        log.output.append(out.data(), out_step - room);
        pos += chunk - left;
        if (r == FAIL && err == EILSEQ)
            pos += 1; // step over a byte and go on
        else if (r == FAIL && err == EINVAL && chunk == left)
            in_step += 1;
    }
    // The closing flush brings out whatever the handle still holds, such as a possible escape cut
    // short at the end of the text.
    char *o = out.data();
    size_t room = out_step;
    log.values.push_back((long)m.iconv(cd, nullptr, nullptr, &o, &room));
    log.output.append(out.data(), out_step - room);
    m.close(cd);
    return log;
}

TEST(ModelAgrees, CallByCallWithControlRequestsBetweenCalls) {
    ICV_SKIP_WITHOUT_CPU_LEVEL(cpu_levels_of_list(ICV_MODULE_KERNEL_LEVELS));
    const module_api model = model_api(), shipped = module_api::load(ICV_MODULE_PATH),
                     generic = module_api::load(ICV_GENERIC_MODULE_PATH);
    const uint32_t flag_sets[] = {0,
                                  ICVF_DROP_ILLEGAL,
                                  ICVF_SUBST_ILLEGAL,
                                  ICVF_HEX_ILLEGAL,
                                  ICVF_UNHEX_ILLEGAL,
                                  ICVF_UNHEX_NONID,
                                  ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID | ICVF_HEX_ILLEGAL,
                                  ICVF_SUBST_ILLEGAL | ICVF_UNHEX_ILLEGAL | ICVF_DROP_NONID};
    const size_t steps[] = {1, 2, 5, 13, 4096};
    std::mt19937 rng(1515);
    int differences = 0;
    for (int round = 0; round < 1500 && differences < 5; ++round) {
        std::string text = random_text(rng);
        uint32_t flags = flag_sets[rng() % 8];
        size_t in_step = steps[rng() % 5], out_step = 1 + rng() % 64;
        if (rng() % 4 == 0)
            out_step = 8192;
        int at = (int)(rng() % 6), request = 1 + (int)(rng() % 7);
        int value = request == ICVCTL_SET_FLAGS ? (int)flag_sets[rng() % 8] : (int)(rng() % 2);
        step_log expected = run(model, flags, text, in_step, out_step, at, request, value);
        for (const module_api *m : {&shipped, &generic}) {
            if (run(*m, flags, text, in_step, out_step, at, request, value) == expected)
                continue;
            ++differences;
            ADD_FAILURE() << (m == &shipped ? "shipped" : "generic loop") << " differs: flags "
                          << flags << " steps " << in_step << "/" << out_step << " request "
                          << request << "(" << value << ") before call " << at << " text "
                          << testing::PrintToString(text);
        }
    }
}

TEST(ModelAgrees, ControlRequestRefusals) {
    const module_api model = model_api(), shipped = module_api::load(ICV_MODULE_PATH);
    for (const module_api *m : {&model, &shipped}) {
        void *cd = m->open_attr(0, nullptr);
        int v = 0;
        // Each row has one thing wrong: the handle, the argument pointer or the request number.
        const struct {
            void *cd;
            int request;
            int *arg;
            int err;
        } cases[] = {{nullptr, 1, &v, EBADF}, {cd, 1, nullptr, EINVAL}, {cd, 0, &v, ENOTSUP},
                     {cd, 8, &v, ENOTSUP},    {cd, -1, &v, ENOTSUP}};
        for (const auto &c : cases) {
            errno = 0;
            EXPECT_EQ(m->iconvctl(c.cd, c.request, c.arg), -1);
            EXPECT_EQ(errno, c.err) << "request " << c.request;
        }
        m->close(cd);
    }
}

// One-shot conversions: flags beyond those a one-shot conversion honours,
// output room from none to plenty, NULs, a character cut at the end.
TEST(ModelAgrees, OneShotConversions) {
    ICV_SKIP_WITHOUT_CPU_LEVEL(cpu_levels_of_list(ICV_MODULE_KERNEL_LEVELS));
    const module_api model = model_api(), shipped = module_api::load(ICV_MODULE_PATH),
                     generic = module_api::load(ICV_GENERIC_MODULE_PATH);
    std::mt19937 rng(77);
    for (int round = 0; round < 1000; ++round) {
        std::string text = random_text(rng);
        int flags = (int)(rng() % 4) | (rng() % 2 ? ICVF_HEX_ILLEGAL | ICVF_UNHEX_ILLEGAL : 0);
        size_t room = rng() % (4 * text.size() + 8);
        auto one_shot = [&](const module_api &m) {
            std::string out(room + 8, '\x5A');
            size_t in_len = text.size(), out_len = room;
            errno = 0;
            size_t r = m.iconvstr(text.data(), &in_len, out.data(), &out_len, flags);
            return std::make_tuple(r, errno, in_len, out_len, out);
        };
        auto expected = one_shot(model);
        ASSERT_EQ(one_shot(shipped), expected) << testing::PrintToString(text) << " flags "
                                               << flags << " room " << room;
        ASSERT_EQ(one_shot(generic), expected);
    }
}

} // namespace
