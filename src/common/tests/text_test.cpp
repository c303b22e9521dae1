/*
 * Pins down the edge cases of the text helpers: empty input, separators at the ends, and which
 * characters count as space.
 */
#include <gtest/gtest.h>

#include "common/text.h"

namespace zelvora {
namespace {

using Pieces = std::vector<std::string_view>;

TEST(Split, KeepsEmptyPieces) {
    EXPECT_EQ(split("", '.'), Pieces{""});
    EXPECT_EQ(split("a", '.'), Pieces{"a"});
    EXPECT_EQ(split("a.b", '.'), (Pieces{"a", "b"}));
    // Each separator ends a piece, so three of them give four pieces.
    EXPECT_EQ(split(".a..", '.'), (Pieces{"", "a", "", ""}));
}

TEST(Trim, DropsOnlyTheGivenCharactersAtTheEnds) {
    EXPECT_EQ(trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(trim(" \r\n\t"), "");
    EXPECT_EQ(trim(""), "");
    EXPECT_EQ(trim("\va\f"), "\va\f");  // not in the default set
    EXPECT_EQ(trim("\va\f", " \v\f"), "a");
}

TEST(LowerHex, TwoDigitsAByte) {
    // 0x0f and 0xa0 show that a leading zero is kept and that the high half comes first.
    const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(lower_hex(bytes), "000fa0ff");
    EXPECT_EQ(lower_hex({}), "");
}

}  // namespace
}  // namespace zelvora
