// Where the caller's buffers end, on either side, must not change what comes
// out: every split point of the input, and output room stepped from 0 to 64
// bytes per call, give what one call with plenty of room gives.  Run for
// every registered module over its fixtures.

#include <gtest/gtest.h>

#include "module_registry.h"
#include "stream_runner.h"

namespace {

class Invariance : public ::testing::TestWithParam<module_build> {
    void SetUp() override { ICV_SKIP_WITHOUT_CPU_LEVEL(GetParam().kernel_levels()); }
};

// The returned function holds m by reference and only borrows cd, so both must outlive it.
convert_fn through(const module_api &m, void *cd) {
    return [&m, cd](const unsigned char **in, size_t *in_left, unsigned char **out,
                    size_t *out_left) {
        return m.iconv(cd, reinterpret_cast<const char **>(in), in_left,
                       reinterpret_cast<char **>(out), out_left);
    };
}

// Every run opens its own handle, so no conversion state or flags leak from one case into the
// next.
stream_outcome one_go(const module_api &m, uint32_t flags, const std::string &text,
                      std::vector<size_t> cuts = {}) {
    handle h(flags, m);
    return run_stream(through(m, h.cd), text, cuts);
}

TEST_P(Invariance, EverySplitPointGivesTheSameResult) {
    const module_api &m = GetParam().api();
    long cases = 0, mismatches = 0;
    for (uint32_t flags : fixture_flag_sets()) {
        for (const std::string &text : fixtures_of(*GetParam().module).texts) {
            stream_outcome whole = one_go(m, flags, text);
            // The cut runs from 0 to the full length, so the first or the last piece may be empty.
            // A text of 3 bytes gives 4 cases.
            for (size_t cut = 0; cut <= text.size(); ++cut, ++cases) {
                stream_outcome split = one_go(m, flags, text, {cut});
                if (!(split == whole)) {
                    // The failure is not fatal, so the loops go on and the final count covers all
                    // cases.
                    ++mismatches;
                    ADD_FAILURE() << "flags " << flags << " cut " << cut << " text "
                                  << testing::PrintToString(text);
                }
            }
        }
    }
    RecordProperty("cases", (int)cases);
    std::printf("split invariance: %ld (input, split, flags) cases, %ld mismatches\n", cases,
                mismatches);
}

// Converts with at most `room` output bytes a call (and, when `in_step` is
// not 0, at most that many input bytes a call), checking every call.
stream_outcome stepped(const module_api &m, size_t largest_unit, uint32_t flags,
                       const std::string &text, size_t room, size_t in_step) {
    handle h(flags, m);
    stream_outcome out;
    // The input offered so far ends at end, which only grows. Bytes a call leaves unread between
    // pos and end are offered again in the next one.
    size_t pos = 0, end = in_step ? std::min(in_step, text.size()) : text.size();
    // Sized for the larger of the two limits, because a call may be given largest_unit instead of
    // room, with 16 guard bytes behind it.
    std::vector<char> buf(std::max(room, largest_unit) + 16);
    size_t limit = room;
    // The cap keeps a module that never gets anywhere from hanging the test.
    for (int calls = 0; calls < 100000; ++calls) {
        // Refilled for each call because the limit can shrink again: output from a call with the
        // raised limit would otherwise look like a write past the room.
        std::fill(buf.begin(), buf.end(), (char)0xA5);
        const char *in = text.data() + pos;
        size_t left = end - pos;
        char *o = buf.data();
        size_t o_left = limit;
        errno = 0;
        size_t r = m.iconv(h.cd, &in, &left, &o, &o_left);
        int err = errno;
        size_t used = end - pos - left, written = limit - o_left;
        for (size_t i = limit; i < buf.size(); ++i)
            EXPECT_EQ(buf[i], (char)0xA5) << "written past the room";
        out.output.append(buf.data(), written);
        pos += used;
        // A raised limit lasts for one call only.
        limit = room;
        // EINVAL before the end of the text means that the piece stopped inside a character, so
        // more input is offered. At the end of the text it is a real result and is recorded below.
        if (r != (size_t)-1 || (err == EINVAL && end < text.size())) {
            if (pos == text.size() && r != (size_t)-1)
                break;
            end = in_step ? std::min(end + in_step, text.size()) : text.size();
            continue;
        }
        if (err == E2BIG) {
            // Room for the largest unit must always allow some progress. With less room, a call
            // that moves nothing is legitimate.
            if (room >= largest_unit) {
                EXPECT_TRUE(used > 0 || written > 0) << "E2BIG without progress";
            }
            // With room 0, for instance, a call that can do nothing is followed by one with
            // largest_unit bytes, and then the limit drops back to 0.
            if (used == 0 && written == 0)
                limit = largest_unit; // the next unit is larger than the room
            continue;
        }
        // Any other error ends the run where it stopped, without a flush.
        out.err = err;
        out.stopped = pos;
        return out;
    }
    // The closing call without input collects what the handle still holds back, with the whole
    // buffer as room.
    char *o = buf.data();
    size_t o_left = buf.size();
    m.iconv(h.cd, nullptr, nullptr, &o, &o_left);
    out.output.append(buf.data(), buf.size() - o_left);
    out.stopped = text.size();
    return out;
}

// Each room is tried twice, with the input whole and with 1 to 7 bytes more of it per step: room
// 10 gives a step of 4. Both runs count as one case. The first differing outcome ends the test, so
// the line printed at the end is reached only when all outcomes matched.
TEST_P(Invariance, OutputRoomSteppedPerCallGivesTheSameResult) {
    const module_api &m = GetParam().api();
    const module_fixtures &fx = fixtures_of(*GetParam().module);
    long cases = 0;
    for (uint32_t flags : fixture_flag_sets()) {
        for (const std::string &text : fx.texts) {
            stream_outcome whole = one_go(m, flags, text);
            for (size_t room = 0; room <= 64; ++room, ++cases) {
                ASSERT_EQ(stepped(m, fx.largest_unit, flags, text, room, 0), whole)
                    << "flags " << flags << " room " << room;
                // Input and output limited together.
                ASSERT_EQ(stepped(m, fx.largest_unit, flags, text, room, 1 + room % 7), whole)
                    << "flags " << flags << " room " << room << " input step " << 1 + room % 7;
            }
        }
    }
    std::printf("output-room invariance: %ld (input, room, flags) cases, 0 mismatches\n", cases);
}

// At a forced CPU level, no module may need it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Invariance);
INSTANTIATE_TEST_SUITE_P(Modules, Invariance, ::testing::ValuesIn(module_builds()),
                         build_test_name);

} // namespace
