/*
 * Runs decode_base64url over a table of texts, each paired with the decoded bytes or with nothing
 * where the text must be refused.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/base64.h"

namespace zelvora {
namespace {

struct UrlCase {
    const char* text;
    std::optional<std::string> decoded;
};

class Base64Url : public ::testing::TestWithParam<UrlCase> {};

TEST_P(Base64Url, Table) {
    EXPECT_EQ(decode_base64url(GetParam().text), GetParam().decoded) << GetParam().text;
}

// "Wmx2b3JhIQ" has 10 characters, or 60 bits: 7 bytes and 4 bits left over. Q is 16 (010000) and
// leaves those 4 bits zero; R is 17 (010001) and does not. In "Wmx2b" the fifth character brings 6
// bits, too few for a byte.
INSTANTIATE_TEST_SUITE_P(Table, Base64Url,
                         ::testing::Values(UrlCase{"", std::string()}, UrlCase{"Wmx2b3Jh", "Zlvora"},
                                           UrlCase{"Wmx2b3JhIQ", "Zlvora!"},
                                           UrlCase{"Wmx2b3Jh-_8", std::string("Zlvora\xfb\xff")},
                                           UrlCase{"Wmx2b3Jh+/8", std::nullopt},   // standard alphabet
                                           UrlCase{"Wmx2b3JhIQ==", std::nullopt},  // padding
                                           UrlCase{"Wmx2b3JhIR", std::nullopt},    // bits past the last byte
                                           UrlCase{"Wmx2b", std::nullopt},         // one character too many
                                           UrlCase{" Wmx2b3Jh", std::nullopt}));

}  // namespace
}  // namespace zelvora
