// The engine over an encoding with a state (the tests' "shift"): the
// checkpoint taken at each turn and the roll-back when a call fails, the
// target's checkpoint around each output, the closing bytes of a reset,
// the private data put back at a reset, saved_bytes in a hex escape, and a
// restored byte written after the target's closing bytes.

#include <errno.h>
#include <gtest/gtest.h>

#include "test_encodings.h"
#include "ucs4be.h"

namespace {

const size_t FAIL = (size_t)-1;

std::string ucs4(std::initializer_list<uint32_t> codes) {
    std::string out;
    for (uint32_t c : codes)
        for (int shift = 24; shift >= 0; shift -= 8)
            out += (char)(c >> shift);
    return out;
}

// A reset with `room` bytes of output.
engine_result reset_call(generic_state *st, size_t room) {
    std::string out(room, '\0');
    unsigned char *o = reinterpret_cast<unsigned char *>(out.data());
    size_t left = room;
    errno = 0;
    size_t r = _generic_iconv(st, nullptr, nullptr, &o, &left);
    return {r, errno, 0, out.substr(0, room - left)};
}

// "I" waits as the start of an escape.  The next call reads "L", then SO,
// which shifts the source and breaks the escape; the waiting "I" needs four
// bytes and the room is two, so the call fails, and the shift the escape
// scan read must be undone: given room, the same input reads "L" and SO
// unshifted, and "5" shifted.
TEST(StatefulEngine, FailedPendingWriteRollsTheSourceStateBack) {
    engine_state e(&shift_desc, &ucs4be_desc, ICVF_UNHEX_ILLEGAL);
    engine_result first = engine_call(e.st, "I", 100);
    EXPECT_EQ(first.result, 0u);
    EXPECT_EQ(first.consumed, 1u);
    EXPECT_EQ(first.output, "");
    ASSERT_EQ(e.st->esc_buf_len, 1);

    engine_result tight = engine_call(e.st, "L\x0E" "5", 2);
    EXPECT_EQ(tight.result, FAIL);
    EXPECT_EQ(tight.err, E2BIG);
    EXPECT_EQ(tight.consumed, 0u);
    EXPECT_EQ(tight.output, "");
    EXPECT_EQ(e.st->esc_buf_len, 1);
    EXPECT_FALSE(shift_is_shifted(e.st->from_enc_udata));

    engine_result roomy = engine_call(e.st, "L\x0E" "5", 100);
    EXPECT_EQ(roomy.result, 0u);
    EXPECT_EQ(roomy.consumed, 3u);
    EXPECT_EQ(roomy.output, ucs4({'I', 'L', 0x0E, 0xAC20}));
}

// A call that fails after a read changed the source's state returns it to
// where the failing character found it: SI read, its output does not fit.
TEST(StatefulEngine, FailedCharacterRollsTheSourceStateBack) {
    engine_state e(&shift_desc, &ucs4be_desc);
    EXPECT_EQ(engine_call(e.st, "\x0E", 16).output, ucs4({0x0E}));
    engine_result r = engine_call(e.st, "\x0F" "5", 2);
    EXPECT_EQ(r.err, E2BIG);
    EXPECT_EQ(r.consumed, 0u);
    EXPECT_TRUE(shift_is_shifted(e.st->from_enc_udata));
    EXPECT_EQ(engine_call(e.st, "\x0F" "5", 16).output, ucs4({0x0F, '5'}));
}

// The target's state is part of what an output that does not fit takes
// back: "IL" waits while the output is shifted; writing it needs SI, I, L,
// and with room for SI and I only nothing is written and the output stays
// shifted, so the next call writes SI again.
TEST(StatefulEngine, FailedOutputRollsTheTargetStateBack) {
    engine_state e(&shift_desc, &shift_target_desc, ICVF_UNHEX_ILLEGAL | ICVF_DROP_NONID);
    engine_result first = engine_call(e.st, "\x0E" "5\x0F" "IL", 100);
    EXPECT_EQ(first.result, 2u); // SO and SI have no identical character: dropped, counted
    EXPECT_EQ(first.output, "\x0E" "5");
    ASSERT_EQ(e.st->esc_buf_len, 2);
    engine_result tight = engine_call(e.st, "x", 2);
    EXPECT_EQ(tight.err, E2BIG);
    EXPECT_EQ(tight.output, "");
    EXPECT_TRUE(shift_is_shifted(e.st->to_enc_udata));
    engine_result roomy = engine_call(e.st, "x", 100);
    EXPECT_EQ(roomy.result, 0u);
    EXPECT_EQ(roomy.output, "\x0FILx");
}

// A reset writes the target's closing bytes: with no room it fails and
// keeps the state, so that a reset with room writes them.
TEST(StatefulEngine, ResetWritesTheClosingBytesOrNothing) {
    engine_state e(&shift_desc, &shift_target_desc, ICVF_DROP_NONID);
    EXPECT_EQ(engine_call(e.st, "a\x0E" "5", 100).output, "a\x0E" "5");
    engine_result tight = reset_call(e.st, 0);
    EXPECT_EQ(tight.result, FAIL);
    EXPECT_EQ(tight.err, E2BIG);
    EXPECT_EQ(tight.output, "");
    EXPECT_TRUE(shift_is_shifted(e.st->to_enc_udata));
    engine_result roomy = reset_call(e.st, 1);
    EXPECT_EQ(roomy.result, 0u);
    EXPECT_EQ(roomy.output, "\x0F");
    EXPECT_FALSE(shift_is_shifted(e.st->to_enc_udata));
    // Nothing left to close.
    engine_result again = reset_call(e.st, 0);
    EXPECT_EQ(again.result, 0u);
    EXPECT_EQ(again.output, "");
}

// A reset puts the source's private data back into its initial state,
// with or without an output buffer.
TEST(StatefulEngine, ResetReturnsTheSourceToItsInitialState) {
    for (bool with_output : {false, true}) {
        engine_state e(&shift_desc, &ucs4be_desc);
        EXPECT_EQ(engine_call(e.st, "\x0E", 16).output, ucs4({0x0E}));
        ASSERT_TRUE(shift_is_shifted(e.st->from_enc_udata));
        if (with_output) {
            EXPECT_EQ(reset_call(e.st, 16).result, 0u);
        } else {
            EXPECT_EQ(_generic_iconv(e.st, nullptr, nullptr, nullptr, nullptr), 0u);
        }
        EXPECT_EQ(engine_call(e.st, "5", 16).output, ucs4({'5'}));
    }
}

// A hex escape covers the bytes the source saved for a character: SO and
// the bad byte while shifted, the byte alone once saved_bytes is cleared.
TEST(StatefulEngine, HexEscapeCoversTheSavedBytes) {
    engine_state e(&shift_desc, &ucs4be_desc, ICVF_HEX_ILLEGAL);
    engine_result r = engine_call(e.st, "\x0E\x80\x81\x0F\x82", 1024);
    EXPECT_EQ(r.result, 0u);
    std::string expected = ucs4({0x0E});
    for (const char *escape : {"IL--0EIL--80", "IL--0EIL--81"})
        for (const char *c = escape; *c; ++c)
            expected += ucs4({(uint32_t)*c});
    expected += ucs4({0x0F});
    for (const char *c = "IL--82"; *c; ++c)
        expected += ucs4({(uint32_t)*c});
    EXPECT_EQ(r.output, expected);
}

// A restored byte is written in the target's initial state: its reset slot
// closes the shifted output first (SI), and with room for the byte alone
// neither is written.
TEST(StatefulEngine, RestoredByteFollowsTheTargetsClosingBytes) {
    engine_state e(&shift_desc, &shift_target_desc, ICVF_UNHEX_ILLEGAL | ICVF_DROP_NONID);
    EXPECT_EQ(engine_call(e.st, "\x0E" "5\x0F", 100).output, "\x0E" "5");
    ASSERT_TRUE(shift_is_shifted(e.st->to_enc_udata));
    engine_result tight = engine_call(e.st, "IL--41", 1);
    EXPECT_EQ(tight.err, E2BIG);
    EXPECT_EQ(tight.consumed, 0u);
    EXPECT_EQ(tight.output, "");
    EXPECT_TRUE(shift_is_shifted(e.st->to_enc_udata));
    engine_result roomy = engine_call(e.st, "IL--41", 2);
    EXPECT_EQ(roomy.result, 0u);
    EXPECT_EQ(roomy.output, "\x0F" "A");
    EXPECT_FALSE(shift_is_shifted(e.st->to_enc_udata));
    EXPECT_EQ(reset_call(e.st, 0).result, 0u); // nothing left to close
}

} // namespace
