/*
 * Checks how a release manifest in JSON is read and how a platform's package is taken from it.
 * Text goes through parse_manifest first, and the manifest it yields goes to package_for with
 * kPlatformKey. The two steps refuse different things: one table holds manifests that must already
 * fail to parse, another holds manifests that parse but give this platform no usable package. A
 * third table tests is_rfc3339, the date check, by itself.
 */
#include <gtest/gtest.h>

#include "app/updater_manifest.h"

namespace zelvora::app::updater {
namespace {

// The fraction and the +03:00 offset must come back exactly as written, so the date is kept as
// text and not normalised. The escaped \n inside the raw string is a JSON escape, which has to
// arrive in notes as a real line break.
TEST(ReleaseManifest, ReadsEveryFieldAndPicksThisPlatform) {
    auto manifest = parse_manifest(R"({
        "version": "1.4.0",
        "notes": "Faster reports\nArabic fixes",
        "pub_date": "2026-01-15T09:30:00.5+03:00",
        "platforms": {
            "windows-x86_64": {"url": "https://example.test/w.msi", "signature": "c2lnLXc="},
            "linux-x86_64": {"url": "https://example.test/zelvora", "signature": "c2lnLWw="}
        }})");
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    EXPECT_EQ(manifest.value().version_text, "1.4.0");
    EXPECT_EQ(manifest.value().notes, "Faster reports\nArabic fixes");
    EXPECT_EQ(manifest.value().pub_date, "2026-01-15T09:30:00.5+03:00");
    // The expected values are those of the linux-x86_64 entry, so the test holds only where
    // kPlatformKey is that key.
    auto package = package_for(manifest.value(), kPlatformKey);
    ASSERT_TRUE(package.ok()) << package.error();
    EXPECT_EQ(package.value().url, "https://example.test/zelvora");
    EXPECT_EQ(package.value().signature, "c2lnLWw=");
}

// The flat form carries url and signature at the top level, without a platforms object, and
// package_for must then return them for the key it is asked for. Leaving out notes and pub_date is
// no error: both optionals stay empty.
TEST(ReleaseManifest, FlatFormServesEveryPlatform) {
    auto manifest = parse_manifest(R"({"version": "2.0.0", "url": "https://example.test/z", "signature": "cw=="})");
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    EXPECT_FALSE(manifest.value().notes.has_value());
    EXPECT_FALSE(manifest.value().pub_date.has_value());
    auto package = package_for(manifest.value(), kPlatformKey);
    ASSERT_TRUE(package.ok());
    EXPECT_EQ(package.value().url, "https://example.test/z");
}

// The name becomes part of the gtest test name, so it must be unique within the table and hold
// only letters, digits and underscores.
struct PackageCase {
    const char* name;
    const char* manifest;
    const char* error;
};

// gtest finds this by argument-dependent lookup and prints the case name instead of the struct's
// raw bytes.
void PrintTo(const PackageCase& c, std::ostream* os) { *os << c.name; }

class ManifestPackage : public ::testing::TestWithParam<PackageCase> {};

// Parsing must succeed first, which pins the refusal on package_for. The message is compared
// whole, so any change to its wording has to be made in the table too.
TEST_P(ManifestPackage, MissingOrBrokenEntryIsRefused) {
    auto manifest = parse_manifest(GetParam().manifest);
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    auto package = package_for(manifest.value(), kPlatformKey);
    ASSERT_FALSE(package.ok());
    EXPECT_EQ(package.error(), GetParam().error);
}

// An entry for another system or architecture is no fallback. A url of the wrong JSON type, the
// number 5, gets the same message as a missing field.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestPackage,
    ::testing::Values(
        PackageCase{"OtherSystemOnly",
                    R"({"version":"1.4.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
                    "The release manifest offers no package for this platform (linux-x86_64)"},
        PackageCase{"OtherArchitectureOnly",
                    R"({"version":"1.4.0","platforms":{"linux-aarch64":{"url":"u","signature":"s"}}})",
                    "The release manifest offers no package for this platform (linux-x86_64)"},
        PackageCase{"NoSignature", R"({"version":"1.4.0","platforms":{"linux-x86_64":{"url":"u"}}})",
                    "The release manifest's entry for linux-x86_64 lacks a url or a signature"},
        PackageCase{"UrlNotText",
                    R"({"version":"1.4.0","platforms":{"linux-x86_64":{"url":5,"signature":"s"}}})",
                    "The release manifest's entry for linux-x86_64 lacks a url or a signature"}),
    [](const auto& info) { return std::string(info.param.name); });

struct InvalidCase {
    const char* name;
    const char* manifest;
};

void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }

class InvalidManifest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidManifest, IsRefused) { EXPECT_FALSE(parse_manifest(GetParam().manifest).ok()); }

// Most cases break one thing in an otherwise complete manifest, so the refusal has one cause:
// "1.4" lacks the third number of a semantic version, and 1.4 without quotes is not text.
// FlatWithoutSignature must fail here already, whereas an entry under platforms without a
// signature parses and is refused later by package_for.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidManifest,
    ::testing::Values(
        InvalidCase{"NotJson", "<html>404</html>"}, InvalidCase{"Array", "[]"},
        InvalidCase{"NoVersion", R"({"url":"u","signature":"s"})"},
        InvalidCase{"VersionNumber", R"({"version":1.4,"url":"u","signature":"s"})"},
        InvalidCase{"VersionNotSemantic", R"({"version":"1.4","url":"u","signature":"s"})"},
        InvalidCase{"NotesNotText", R"({"version":"1.4.0","notes":3,"url":"u","signature":"s"})"},
        InvalidCase{"BadPubDate", R"({"version":"1.4.0","pub_date":"15/01/2026","url":"u","signature":"s"})"},
        InvalidCase{"PubDateNotText", R"({"version":"1.4.0","pub_date":20260115,"url":"u","signature":"s"})"},
        InvalidCase{"PlatformsNotObject", R"({"version":"1.4.0","platforms":[]})"},
        InvalidCase{"NoPackage", R"({"version":"1.4.0"})"},
        InvalidCase{"FlatWithoutSignature", R"({"version":"1.4.0","url":"u"})"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DateCase {
    const char* text;
    bool valid;
};

class Rfc3339 : public ::testing::TestWithParam<DateCase> {};

TEST_P(Rfc3339, Table) { EXPECT_EQ(is_rfc3339(GetParam().text), GetParam().valid) << GetParam().text; }

// Without a name generator gtest numbers these cases, which is why the assertion prints the text.
// Second 60 is accepted as a leap second, and 29 February passes in 2024 but not in 2026. A dot
// needs digits after it, an offset needs its colon, and a trailing character spoils an otherwise
// valid date.
INSTANTIATE_TEST_SUITE_P(
    Table, Rfc3339,
    ::testing::Values(DateCase{"2026-01-15T09:30:00Z", true}, DateCase{"2026-01-15t09:30:00z", true},
                      DateCase{"2026-01-15T09:30:00.123456+03:00", true}, DateCase{"2026-01-15T09:30:00-05:30", true},
                      DateCase{"2024-02-29T00:00:00Z", true}, DateCase{"2016-12-31T23:59:60Z", true},
                      DateCase{"2026-02-29T00:00:00Z", false},  // not a leap year
                      DateCase{"2026-04-31T00:00:00Z", false}, DateCase{"2026-13-01T00:00:00Z", false},
                      DateCase{"2026-01-15T24:00:00Z", false}, DateCase{"2026-01-15T09:60:00Z", false},
                      DateCase{"2026-01-15T09:30:00", false},  // no offset
                      DateCase{"2026-01-15T09:30:00.Z", false}, DateCase{"2026-01-15T09:30:00+0300", false},
                      DateCase{"2026-01-15T09:30:00+03:00x", false}, DateCase{"2026-01-15", false},
                      DateCase{"2026-01-15 09:30:00Z", false}, DateCase{"", false}));

}  // namespace
}  // namespace zelvora::app::updater
