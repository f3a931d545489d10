// A library at the transliteration path without "transliterate": open
// succeeds, and ICVF_TRANSLIT falls back to the replacement.

#include <gtest/gtest.h>

#include "test_encodings.h"

namespace {

TEST(TranslitWithoutFunction, FallsBackToReplacement) {
    engine_state e(&t8_desc, &narrow_desc, ICVF_TRANSLIT);
    EXPECT_NE(e.st->translit_lib, nullptr);
    EXPECT_EQ(e.st->translit_fn, nullptr);
    engine_result r = engine_call(e.st, "a\xFE\x41", 16);
    EXPECT_EQ(r.result, 2u);
    EXPECT_EQ(r.output, "a?");
}

} // namespace
