/*
 * Runs the updater's check, download and install against a local HTTP server and a test signer.
 * The base fixture holds the package, signer, server and settings. A typical test routes a
 * manifest and a package, obtains the offered Update from check, and passes it on to download or
 * download_and_install, sometimes after altering it, the settings or the routes. Routes have to be
 * set before the call that requests them. Refusals are judged by their text and also by the
 * recorded events, the paths requested or the files left on disk. The last test reads its settings
 * from the application's configuration instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>

#include <nlohmann/json.hpp>

#include "app/tests/updater_test_support.h"
#include "app/updater.h"
#include "common/tests/test_files.h"
#include "config/app_config.h"

namespace zelvora::app::updater {
namespace {

namespace fs = std::filesystem;
using testing::as_bytes;
using testing::as_text;
using testing::TestHttpServer;
using testing::TestSigner;

// A second signer in a later test takes this same id, so a matching id alone proves nothing about
// the key.
constexpr KeyId kKeyId{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18};
constexpr const char* kManifestPath = "/zelvora/latest.json";
// The last path segment counts: install compares it with the file named in the signature's trusted
// comment.
constexpr const char* kPackagePath = "/zelvora/zelvora-1.4.0";

// Big enough to arrive in several chunks.
std::string make_package() {
    // The literal is split because `E` is a hex digit and would join the escape before it.
    std::string package = "\x7f" "ELF";
    // The running number makes the content differ along its length, so a lost, repeated or
    // misplaced chunk shows when the download is compared. The loop stops at the first size of at
    // least 204800 bytes.
    for (int i = 0; package.size() < 200 * 1024; ++i) package += "build-1.4.0-" + std::to_string(i) + ";";
    return package;
}

using testing_support::read_file;

// GoogleTest builds a new fixture object for every test, so tests may change settings, routes and
// the package without affecting one another.
class UpdaterOverHttp : public ::testing::Test {
protected:
    // Unsetting acts on the whole process, so tests that run later do not see these variables
    // either.
    void SetUp() override {
        // Talk to the local server directly, whatever proxy the machine names.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
        settings.endpoints = {server.url(kManifestPath)};
        // The local server speaks plain HTTP, which check and download refuse without this
        // permission.
        settings.allow_plain_http = true;
        settings.public_key = signer.public_key_setting();
        // The version that offers are compared with: 1.4.0 is newer, 1.3.0 and below are not.
        settings.current_version = "1.3.0";
    }

    // The Windows entry is there to be passed over. The signature is made from `package` as it
    // stands at the call and is not told `version`, so a test that installs under another version
    // has to supply its own trusted comment.
    nlohmann::json manifest(const std::string& version) const {
        return {{"version", version},
                {"notes", "Faster reports"},
                {"pub_date", "2026-01-15T09:30:00Z"},
                {"platforms",
                 {{"windows-x86_64", {{"url", server.url("/zelvora/setup.msi")}, {"signature", "d2luZG93cw=="}}},
                  {"linux-x86_64",
                   {{"url", server.url(kPackagePath)}, {"signature", signer.manifest_signature(package)}}}}}};
    }

    // With send_length false the server does not announce the package's size, so the client learns
    // it only by reading to the end.
    void serve_release(const std::string& version = "1.4.0", bool send_length = true) {
        server.route(kManifestPath, {200, manifest(version).dump()});
        server.route(kPackagePath, {200, package, send_length});
    }

    Update offered_update() {
        auto found = check(settings);
        // ASSERT macros need a function returning void, so a failed setup throws here; GoogleTest
        // reports the exception as a failure of the running test.
        if (!found.ok()) throw std::runtime_error(found.error());
        if (!found.value()) throw std::runtime_error("no update offered");
        return *found.value();
    }

    std::string package = make_package();
    TestSigner signer{kKeyId};
    TestHttpServer server;
    Settings settings;
};

TEST_F(UpdaterOverHttp, OffersANewerVersionWithWhatThePageShows) {
    serve_release("1.4.0");
    auto found = check(settings);
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_TRUE(found.value().has_value());
    const Update& update = *found.value();
    EXPECT_EQ(update.version, "1.4.0");
    EXPECT_EQ(update.current_version, "1.3.0");
    EXPECT_EQ(update.notes, "Faster reports");
    EXPECT_EQ(update.date, "2026-01-15T09:30:00Z");
    EXPECT_EQ(update.download_url, server.url(kPackagePath));
    // Signs the package a second time and compares, which relies on the signer giving the same
    // text for the same bytes.
    EXPECT_EQ(update.signature, signer.manifest_signature(package));
    // Checking downloads nothing.
    EXPECT_EQ(server.requested_paths(), std::vector<std::string>{kManifestPath});
}

class NoNewerVersion : public UpdaterOverHttp, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoNewerVersion, AnswersNoUpdate) {
    serve_release(GetParam());
    auto found = check(settings);
    // Having nothing newer is a success without a value, not an error.
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_FALSE(found.value().has_value());
}

// Semantic versioning decides these: 1.3.0-rc.2 comes before 1.3.0, build metadata after `+` does
// not count, and 0.9.0 is older although its 9 exceeds the 3, since the major number is compared
// first.
INSTANTIATE_TEST_SUITE_P(Versions, NoNewerVersion,
                         ::testing::Values("1.3.0", "1.2.0", "1.2.9", "1.3.0-rc.2", "1.3.0+rebuild", "0.9.0"));

TEST_F(UpdaterOverHttp, MissingManifestFallsThroughToTheNextEndpoint) {
    serve_release();
    settings.endpoints = {server.url("/missing/latest.json"), server.url(kManifestPath)};
    auto found = check(settings);
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_TRUE(found.value().has_value());
    EXPECT_EQ(found.value()->version, "1.4.0");
    // The order matters as well: the first endpoint is asked first, and the second only after it
    // failed.
    EXPECT_EQ(server.requested_paths(), (std::vector<std::string>{"/missing/latest.json", kManifestPath}));
}

TEST_F(UpdaterOverHttp, SecureServerDownFallsThroughToTheLocalPlainServer) {
    serve_release();
    // Nothing listens on this port, so the attempt fails at the connection, before any HTTP status
    // exists.
    std::string down = "https://127.0.0.1:" + std::to_string(testing::closed_port()) + kManifestPath;
    settings.endpoints = {down, server.url(kManifestPath)};
    auto found = check(settings);
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_TRUE(found.value().has_value());
}

TEST_F(UpdaterOverHttp, InvalidManifestFallsThroughToTheNextEndpoint) {
    serve_release();
    // Apart from its date this manifest is usable and offers 9.0.0. Getting 1.4.0 below therefore
    // shows that one bad field discards the whole manifest.
    nlohmann::json bad_date = manifest("9.0.0");
    bad_date["pub_date"] = "yesterday";
    server.route("/a/latest.json", {200, "<html>maintenance</html>"});
    server.route("/b/latest.json", {200, bad_date.dump()});
    settings.endpoints = {server.url("/a/latest.json"), server.url("/b/latest.json"), server.url(kManifestPath)};
    auto found = check(settings);
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_TRUE(found.value().has_value());
    EXPECT_EQ(found.value()->version, "1.4.0");
}

TEST_F(UpdaterOverHttp, NoEndpointAnsweringFailsWithTheFixedText) {
    std::string down = "https://127.0.0.1:" + std::to_string(testing::closed_port()) + kManifestPath;
    // Two different causes, a refused connection and a missing manifest, end in the same text.
    settings.endpoints = {down, server.url("/missing/latest.json")};
    auto found = check(settings);
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error(), "Could not fetch a valid release JSON from the remote");
}

TEST_F(UpdaterOverHttp, PlainHttpEndpointIsRefusedWithoutThePermission) {
    serve_release();
    settings.allow_plain_http = false;
    auto found = check(settings);
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error(), "The configured updater endpoint must use a secure protocol like `https`.");
    // The release is being served, so an empty list shows that the refusal comes before any
    // request.
    EXPECT_TRUE(server.requested_paths().empty());
}

TEST_F(UpdaterOverHttp, ManifestForAnotherSystemOnlyFailsAndDownloadsNothing) {
    nlohmann::json other = manifest("1.4.0");
    // Only the Windows entry remains. The error names the platform, unlike the general text used
    // when no manifest could be fetched.
    other["platforms"].erase("linux-x86_64");
    server.route(kManifestPath, {200, other.dump()});
    // The package is routed all the same, so a wrong download would succeed and appear among the
    // requested paths.
    server.route(kPackagePath, {200, package});
    auto found = check(settings);
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error(), "The release manifest offers no package for this platform (linux-x86_64)");
    EXPECT_EQ(server.requested_paths(), std::vector<std::string>{kManifestPath});
}

// Collects the events of one download. The listener keeps a pointer to this object, which must
// stay in place until the download has returned.
struct RecordedEvents {
    std::vector<DownloadEvent> events;
    DownloadListener listener() {
        return [this](const DownloadEvent& e) { events.push_back(e); };
    }
    std::uint64_t progress_total() const {
        std::uint64_t total = 0;
        for (const auto& e : events)
            if (e.kind == DownloadEvent::Kind::Progress) total += e.chunk_length;
        return total;
    }
};

// ASSERT_GE leaves only this helper, not the calling test, and protects front() and back() from an
// empty list. Four events mean Started, at least two chunks and Finished.
void expect_started_progress_finished(const RecordedEvents& recorded) {
    const auto& events = recorded.events;
    ASSERT_GE(events.size(), 4u) << "expected several chunks";
    EXPECT_EQ(events.front().kind, DownloadEvent::Kind::Started);
    EXPECT_EQ(events.back().kind, DownloadEvent::Kind::Finished);
    // `i + 1 < size` leaves out the last event without subtracting from an unsigned size.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, DownloadEvent::Kind::Progress);
        EXPECT_GT(events[i].chunk_length, 0u);
    }
}

// Parameter: whether the server announces the package's length.
class DownloadProgress : public UpdaterOverHttp, public ::testing::WithParamInterface<bool> {};

TEST_P(DownloadProgress, ReportsStartedThenEveryChunkThenFinished) {
    const bool announced = GetParam();
    serve_release("1.4.0", announced);
    Update update = offered_update();
    RecordedEvents recorded;
    auto downloaded = download(update, settings, recorded.listener());
    ASSERT_TRUE(downloaded.ok()) << downloaded.error();
    EXPECT_EQ(as_text(downloaded.value()), package);
    expect_started_progress_finished(recorded);
    // The announced length is optional information: without it Started carries no value, yet the
    // chunks must still add up to the whole package.
    if (announced) {
        EXPECT_EQ(recorded.events.front().content_length, package.size());
    } else {
        EXPECT_FALSE(recorded.events.front().content_length.has_value());
    }
    EXPECT_EQ(recorded.progress_total(), package.size());
}

INSTANTIATE_TEST_SUITE_P(ContentLength, DownloadProgress, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Announced" : "Unknown"; });

TEST_F(UpdaterOverHttp, MissingPackageFailsWithoutFinished) {
    serve_release();
    Update update = offered_update();
    // The address is changed after the check, so the offer is valid and only the package request
    // meets a 404.
    update.download_url = server.url("/zelvora/gone");
    RecordedEvents recorded;
    auto downloaded = download(update, settings, recorded.listener());
    ASSERT_FALSE(downloaded.ok());
    EXPECT_NE(downloaded.error().find("HTTP status 404"), std::string::npos) << downloaded.error();
    // Finished stands for a complete download, so no failure may report it. Whether Started came
    // first is left open.
    for (const auto& e : recorded.events) EXPECT_NE(e.kind, DownloadEvent::Kind::Finished);
}

TEST_F(UpdaterOverHttp, PlainHttpPackageIsRefusedWithoutThePermission) {
    serve_release();
    Update update = offered_update();
    // Withdrawn after the check has passed, so download has to test the address itself instead of
    // relying on check.
    settings.allow_plain_http = false;
    auto downloaded = download(update, settings, nullptr);
    ASSERT_FALSE(downloaded.ok());
    EXPECT_NE(downloaded.error().find("Plain HTTP is not allowed"), std::string::npos) << downloaded.error();
}

class InstallTarget : public UpdaterOverHttp {
protected:
    void SetUp() override {
        // The base setup has to run as well, or there would be no endpoints, key or current
        // version.
        UpdaterOverHttp::SetUp();
        target = folder / "zelvora";
        testing_support::write_file(target, "old program");
    }

    // `folder` is initialised from `temp`, and members are initialised in order of declaration, so
    // `temp` must stay first. It also owns the directory for the length of the test.
    testing_support::TempDir temp;
    const fs::path folder = temp.path();
    fs::path target;
};

TEST_F(InstallTarget, VerifiedPackageReplacesTheProgram) {
    serve_release();
    Update update = offered_update();
    RecordedEvents recorded;
    auto installed = download_and_install(update, settings, recorded.listener(), target);
    ASSERT_TRUE(installed.ok()) << installed.error();
    EXPECT_EQ(read_file(target), package);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0755));
    expect_started_progress_finished(recorded);
}

TEST_F(InstallTarget, PackageSignedByAnotherKeyIsNotInstalled) {
    // Same key id, different key: looking up the id succeeds, and only verifying the signature
    // itself can reject the package.
    TestSigner stranger(kKeyId);
    serve_release();
    Update update = offered_update();
    update.signature = stranger.manifest_signature(package);
    auto installed = download_and_install(update, settings, nullptr, target);
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error(), "The update package does not match its signature");
    EXPECT_EQ(read_file(target), "old program");
}

TEST_F(InstallTarget, TamperedPackageOnTheServerIsNotInstalled) {
    serve_release();
    Update update = offered_update();
    std::string tampered = package;
    // Changes one bit and keeps the length, so neither the size nor the download can reveal the
    // change. The signature in `update` still belongs to the untouched package.
    tampered[100] ^= 0x20;
    server.route(kPackagePath, {200, tampered});
    auto installed = download_and_install(update, settings, nullptr, target);
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error(), "The update package does not match its signature");
    EXPECT_EQ(read_file(target), "old program");
    // One entry means the target alone: nothing from the rejected package stays in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// What a manifest may claim about a properly signed package, and what the
// signature's trusted comment says: an older package offered as newer, a
// package offered under another file name, a comment that names neither.
struct BindingCase {
    const char* name;
    std::string offered_version;
    std::string package_path;
    std::string trusted_comment;
    std::string error;  // empty: installed
};

void PrintTo(const BindingCase& c, std::ostream* os) { *os << c.name; }

class OfferBinding : public InstallTarget, public ::testing::WithParamInterface<BindingCase> {};

TEST_P(OfferBinding, OnlyThePackageSignedForTheOfferIsInstalled) {
    const BindingCase& c = GetParam();
    TestSigner::SignOptions options;
    // The signer covers the same package bytes with its own key in every case, so the signature
    // fits the package and only the comment decides the outcome.
    options.trusted_comment = c.trusted_comment;
    nlohmann::json offer = manifest(c.offered_version);
    offer["platforms"]["linux-x86_64"] = {{"url", server.url(c.package_path)},
                                          {"signature", testing::to_base64(signer.signature_file(package, options))}};
    server.route(kManifestPath, {200, offer.dump()});
    server.route(c.package_path, {200, package});

    Update update = offered_update();
    // check offers the claimed version without objecting; the comment is compared with the offer
    // only when installing.
    EXPECT_EQ(update.version, c.offered_version);
    auto installed = download_and_install(update, settings, nullptr, target);
    if (c.error.empty()) {
        ASSERT_TRUE(installed.ok()) << installed.error();
        EXPECT_EQ(read_file(target), package);
        return;
    }
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error(), c.error);
    EXPECT_EQ(read_file(target), "old program");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// Fields in the comment are separated by tabs and compared whole: 9.9.0-rc.1 does not pass for
// 9.9.0, and a version named twice is refused even though the second one fits. In the accepted
// case the file name is taken from the address without its query and with %20 decoded, giving
// `zelvora 9.9.0`, and the extra field `hashed` does no harm.
INSTANTIATE_TEST_SUITE_P(
    TrustedComment, OfferBinding,
    ::testing::Values(
        BindingCase{"OlderPackageOfferedAsNewer", "9.9.0", "/zelvora/zelvora-1.0.0",
                    "timestamp:1767225600\tfile:zelvora-1.0.0\tversion:1.0.0",
                    "The update package is signed for version 1.0.0, not the offered 9.9.0"},
        BindingCase{"SameVersionOtherFile", "9.9.0", "/zelvora/zelvora-9.9.0",
                    "timestamp:1767225600\tfile:zelvora-1.0.0\tversion:9.9.0",
                    "The update package is signed as file zelvora-1.0.0, not the offered zelvora-9.9.0"},
        BindingCase{"CommentWithoutVersion", "9.9.0", "/zelvora/zelvora-9.9.0", "timestamp:1767225600\tfile:zelvora-9.9.0",
                    "The update signature's trusted comment names no version; expected version:9.9.0"},
        BindingCase{"CommentWithoutFile", "9.9.0", "/zelvora/zelvora-9.9.0", "timestamp:1767225600\tversion:9.9.0",
                    "The update signature's trusted comment names no file; expected file:zelvora-9.9.0"},
        BindingCase{"VersionNamedTwice", "9.9.0", "/zelvora/zelvora-9.9.0",
                    "version:1.0.0\tfile:zelvora-9.9.0\tversion:9.9.0",
                    "The update signature's trusted comment names its version twice"},
        BindingCase{"VersionPrefixOnly", "9.9.0", "/zelvora/zelvora-9.9.0",
                    "timestamp:1767225600\tfile:zelvora-9.9.0\tversion:9.9.0-rc.1",
                    "The update package is signed for version 9.9.0-rc.1, not the offered 9.9.0"},
        BindingCase{"SignedForTheOffer", "9.9.0", "/zelvora/zelvora%209.9.0?channel=stable",
                    "timestamp:1767225600\tfile:zelvora 9.9.0\tversion:9.9.0\thashed", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterOverHttp, OversizedManifestIsNotReadAndTheNextEndpointAnswers) {
    serve_release();
    nlohmann::json huge = manifest("9.0.0");
    // The notes alone are as long as the limit, so the surrounding JSON takes the manifest past
    // it. It offers 9.0.0, which would win over 1.4.0 if it were read.
    huge["notes"] = std::string(kMaxManifestBytes, 'x');
    server.route("/announced/latest.json", {200, huge.dump()});
    // Here no length is announced, so the excess can be noticed only while reading.
    server.route("/unannounced/latest.json", {200, huge.dump(), false});
    settings.endpoints = {server.url("/announced/latest.json"), server.url("/unannounced/latest.json"),
                          server.url(kManifestPath)};
    auto found = check(settings);
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_TRUE(found.value().has_value());
    EXPECT_EQ(found.value()->version, "1.4.0");

    // With no endpoint left to fall back on, an oversized manifest ends in the same fixed text as
    // an unreachable one.
    settings.endpoints = {server.url("/unannounced/latest.json")};
    found = check(settings);
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error(), "Could not fetch a valid release JSON from the remote");
}

TEST_F(UpdaterOverHttp, PackageAnnouncedAboveTheLimitIsRefusedBeforeItsBody) {
    serve_release();
    Update update = offered_update();
    // The body is still the small package; only the announced length is one byte over the limit.
    // No progress at all therefore means that the announcement alone caused the refusal.
    server.route(kPackagePath, {200, package, true, kMaxPackageBytes + 1});
    RecordedEvents recorded;
    auto downloaded = download(update, settings, recorded.listener());
    ASSERT_FALSE(downloaded.ok());
    EXPECT_EQ(downloaded.error(),
              "Could not download the update: The answer from " + server.url(kPackagePath) +
                  " is larger than the 256 MB allowed");
    EXPECT_EQ(recorded.progress_total(), 0u);
    for (const auto& e : recorded.events) EXPECT_NE(e.kind, DownloadEvent::Kind::Finished);
}

TEST_F(UpdaterOverHttp, PackageWithoutLengthIsStoppedOncePastTheLimit) {
    serve_release("1.4.0", /*send_length=*/false);
    Update update = offered_update();
    // Lowered to 65536 bytes against a package of at least 204800, so the limit is crossed midway
    // through the body.
    settings.max_package_bytes = 64 * 1024;
    RecordedEvents recorded;
    auto downloaded = download(update, settings, recorded.listener());
    ASSERT_FALSE(downloaded.ok());
    EXPECT_EQ(downloaded.error(), "Could not download the update: The answer from " + server.url(kPackagePath) +
                                      " is larger than the 65536 bytes allowed");
    // The chunk that would cross the limit must not be reported, so the total stays at or below
    // it.
    EXPECT_LE(recorded.progress_total(), settings.max_package_bytes);
    for (const auto& e : recorded.events) EXPECT_NE(e.kind, DownloadEvent::Kind::Finished);
}

TEST_F(InstallTarget, MissingPublicKeyRefusesTheInstall) {
    serve_release();
    Update update = offered_update();
    settings.public_key.clear();
    // Calls install with the package already in hand. An empty key must stop the install rather
    // than skip the verification.
    auto installed = install(update, as_bytes(package), settings, target);
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error(), "The updater public key is not set");
    EXPECT_EQ(read_file(target), "old program");
}

}  // namespace
}  // namespace zelvora::app::updater

namespace zelvora::app::updater {
namespace {

TEST(UpdaterConfiguration, ComparesAgainstTheConfigurationVersionAndKeepsEndpointOrder) {
    auto context = config::build_app_context();
    ASSERT_TRUE(context.ok()) << context.error();
    Settings settings = settings_from_config(context.value().config);
    // Tied to the configuration: this text has to change together with the version set there.
    EXPECT_EQ(settings.current_version, "1.3.0");
    // An ASSERT, because the lines below index both endpoints.
    ASSERT_EQ(settings.endpoints.size(), 2u);
    EXPECT_TRUE(settings.endpoints[0].starts_with("https://"));
    EXPECT_TRUE(settings.endpoints[0].ends_with("/zelvora/latest.json"));
    EXPECT_EQ(settings.endpoints[1], "http://localhost:8787/zelvora/latest.json");
    EXPECT_TRUE(settings.allow_plain_http);
}

}  // namespace
}  // namespace zelvora::app::updater
