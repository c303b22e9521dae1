/*
 * Table-driven checks of version parsing and precedence. Pairs in strict order and pairs of equal
 * rank are both parsed first and then compared, while a third table holds texts the parser must
 * refuse. The last test looks at the parsed fields directly, which the comparisons cannot do for
 * build metadata.
 */
#include <gtest/gtest.h>

#include "common/semantic_version.h"

namespace zelvora {
namespace {

struct OrderCase {
    const char* lower;
    const char* higher;
};

class VersionOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VersionOrder, LowerRanksBelowHigher) {
    auto lower = parse_version(GetParam().lower);
    auto higher = parse_version(GetParam().higher);
    // Stops the test before an empty optional is dereferenced, so a typing slip in the table shows
    // up as a failure here.
    ASSERT_TRUE(lower && higher);
    EXPECT_TRUE((*lower <=> *higher) < 0);
    // Checked in both directions, since an ordering could be right one way and still treat the
    // swapped pair as equal.
    EXPECT_TRUE((*higher <=> *lower) > 0);
    EXPECT_FALSE(*lower == *higher);
}

// "1.2.99" is below "1.3.0" because minor decides before patch is looked at. The last pair differs
// by one at the top of the 64-bit range, a difference that would vanish if the numbers passed
// through a double.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionOrder,
    ::testing::Values(OrderCase{"1.3.0", "1.3.1"}, OrderCase{"1.3.0", "1.4.0"}, OrderCase{"1.3.0", "2.0.0"},
                      OrderCase{"1.9.0", "1.10.0"},    // numeric, not textual
                      OrderCase{"1.2.99", "1.3.0"}, OrderCase{"0.9.9", "1.0.0"},
                      OrderCase{"1.3.0-rc.1", "1.3.0"},  // a pre-release is below its release
                      OrderCase{"1.2.0", "1.3.0-alpha"},  // and above the earlier release
                      OrderCase{"1.0.0-alpha", "1.0.0-alpha.1"}, OrderCase{"1.0.0-alpha.1", "1.0.0-alpha.beta"},
                      OrderCase{"1.0.0-alpha.beta", "1.0.0-beta"}, OrderCase{"1.0.0-beta", "1.0.0-beta.2"},
                      OrderCase{"1.0.0-beta.2", "1.0.0-beta.11"}, OrderCase{"1.0.0-beta.11", "1.0.0-rc.1"},
                      OrderCase{"1.0.0-rc.1", "1.0.0"}, OrderCase{"1.0.0-99", "1.0.0-100"},
                      OrderCase{"1.0.0-999", "1.0.0-a"},  // numeric identifiers rank below alphanumeric
                      OrderCase{"1.0.0-Z", "1.0.0-a"},    // ASCII order
                      OrderCase{"18446744073709551614.0.0", "18446744073709551615.0.0"}));

struct EqualCase {
    const char* a;
    const char* b;
};

class VersionEqual : public ::testing::TestWithParam<EqualCase> {};

TEST_P(VersionEqual, RankTheSame) {
    auto a = parse_version(GetParam().a);
    auto b = parse_version(GetParam().b);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(*a == *b);
}

// Build metadata must not affect the rank, whether one side lacks it or both carry different text.
INSTANTIATE_TEST_SUITE_P(Table, VersionEqual,
                         ::testing::Values(EqualCase{"1.3.0", "1.3.0"}, EqualCase{"1.3.0+build.7", "1.3.0"},
                                           EqualCase{"1.3.0-rc.1+a", "1.3.0-rc.1+b"}));

class InvalidVersion : public ::testing::TestWithParam<const char*> {};

TEST_P(InvalidVersion, IsRefused) { EXPECT_FALSE(parse_version(GetParam()).has_value()) << GetParam(); }

// "1.-3.0" is cut at its hyphen, which leaves the core "1." with two pieces where three are
// needed. "1.3.0-" and "1.3.0+" each leave one empty identifier. 18446744073709551616 is 2^64, one
// more than the field can hold.
INSTANTIATE_TEST_SUITE_P(Table, InvalidVersion,
                         ::testing::Values("", "1", "1.3", "1.3.0.0", "v1.3.0", " 1.3.0", "1.3.0 ", "01.3.0",
                                           "1.03.0", "1.3.00", "1.3.0-", "1.3.0+", "1.3.0-rc..1", "1.3.0-01",
                                           "1.3.0-rc_1", "1.3.0+build..1", "1.-3.0", "1.3.x",
                                           "18446744073709551616.0.0"));

// The second hyphen stays inside its identifier, and the dot in the build text does not split it.
TEST(VersionParse, ReadsEveryPart) {
    auto v = parse_version("1.13.0-rc.1-fix+build.42");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 1u);
    EXPECT_EQ(v->minor, 13u);
    EXPECT_EQ(v->patch, 0u);
    EXPECT_EQ(v->prerelease, (std::vector<std::string>{"rc", "1-fix"}));
    EXPECT_EQ(v->build, "build.42");
}

}  // namespace
}  // namespace zelvora
