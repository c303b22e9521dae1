/*
 * Checks UTF-8 handling at the limits of each sequence length. The validity and replacement tests
 * go through whole texts, the step table looks at the single-character scan both of them build on,
 * and the last test covers encoding.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/utf8.h"

namespace zelvora {
namespace {

TEST(Utf8Test, ValidityFollowsTheStandard) {
    // These sit at the edges of the allowed ranges: C2 80 is U+0080, DF BF is U+07FF, E0 A0 80 is
    // U+0800, ED 9F BF is U+D7FF and F4 8F BF BF is U+10FFFF.
    for (const std::string good : {"", "abc", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF",
                                   "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF"}) {
        EXPECT_TRUE(is_valid_utf8(good)) << ::testing::PrintToString(good);
    }
    // Several are the nearest neighbours beyond those edges: ED A0 80 would be the surrogate
    // U+D800, and F4 90 80 80 would be U+110000.
    for (const std::string bad : {"\x80", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xED\xA0\x80",
                                  "\xF0\x80\x80\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xE2\x82",
                                  "a\xFF", "\xFE"}) {
        EXPECT_FALSE(is_valid_utf8(bad)) << ::testing::PrintToString(bad);
    }
}

TEST(Utf8Test, ReplacementPerMalformedSequence) {
    const std::string r = "\xEF\xBF\xBD";
    EXPECT_EQ(utf8_lossy("a\xE2\x82" "b"), "a" + r + "b");           // truncated: one replacement
    // After F0 the next byte must be at least 0x90, so the broken start is F0 alone; each 80 is
    // then a stray continuation byte with its own replacement.
    EXPECT_EQ(utf8_lossy("\xF0\x80\x80"), r + r + r);                // bad second byte: each byte
    EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), r + r + r);                // surrogate
    EXPECT_EQ(utf8_lossy("\xE2\x82\xAC\xE2"), "\xE2\x82\xAC" + r);  // truncated at the end
}

// For an invalid case, length is the number of bytes a decoder skips for one replacement.
struct StepCase {
    const char* bytes;
    std::size_t length;
    bool valid;
};

class Utf8StepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(Utf8StepTest, LengthOfACharacterOrOfItsBrokenStart) {
    const Utf8Step step = utf8_step(GetParam().bytes, 0);
    EXPECT_EQ(step.length, GetParam().length) << ::testing::PrintToString(GetParam().bytes);
    EXPECT_EQ(step.valid, GetParam().valid) << ::testing::PrintToString(GetParam().bytes);
}

// In E2 82 "b" the second byte fits and the third does not, hence 2. In E0 9F 80 the second byte
// is already out of range, hence 1.
INSTANTIATE_TEST_SUITE_P(Table, Utf8StepTest,
                         ::testing::Values(StepCase{"a\x80", 1, true}, StepCase{"\xD8\xB2x", 2, true},
                                           StepCase{"\xE2\x82\xACx", 3, true},
                                           StepCase{"\xF0\x9F\x98\x80", 4, true},
                                           StepCase{"\x80", 1, false},              // no lead byte
                                           StepCase{"\xC1\xBF", 1, false},         // overlong lead
                                           StepCase{"\xE2\x82" "b", 2, false},     // cut short by a byte
                                           StepCase{"\xF0\x9F\x98", 3, false},     // cut short by the end
                                           StepCase{"\xE0\x9F\x80", 1, false},     // overlong
                                           StepCase{"\xED\xA0\x80", 1, false},     // surrogate
                                           StepCase{"\xF4\x90\x80\x80", 1, false}));  // past U+10FFFF

TEST(Utf8Test, AppendsEveryLength) {
    std::string out;
    // One string collects all the characters, so the test also shows that earlier output is kept:
    // 1 + 2 + 2 + 4 = 9 bytes.
    for (char32_t cp : {U'a', U'\u00E9', U'\u0632', U'\U0001F600'}) append_utf8(out, cp);
    EXPECT_EQ(out, "a\xC3\xA9\xD8\xB2\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace zelvora
