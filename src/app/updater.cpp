/*
 * Carries an update from the manifest to the replaced program file. An Update returned by check
 * supplies the address for download, then the signature, version and package file name that
 * install verifies against. No state is kept here between calls, so the caller holds the Update
 * and the package bytes. The bytes download returns are unverified; the signature is tested only
 * in install, before the target is touched.
 */
#include "app/updater.h"

#include "app/updater_http.h"
#include "app/updater_install.h"
#include "app/updater_manifest.h"
#include "app/updater_minisign.h"
#include "common/semantic_version.h"
#include "config/app_config.h"

namespace zelvora::app::updater {
namespace {

// Leaves max_body_bytes at 0, which means unlimited, so each caller has to set its own limit
// afterwards.
HttpOptions http_options(const Settings& settings, long total_timeout_seconds) {
    HttpOptions options;
    options.allow_plain_http = settings.allow_plain_http;
    options.user_agent = "Zelvora/" + settings.current_version;
    options.total_timeout_seconds = total_timeout_seconds;
    return options;
}

// Applies to each endpoint separately: three unresponsive ones can hold check for up to 90
// seconds.
constexpr long kManifestTimeoutSeconds = 30;

}  // namespace

Settings settings_from_config(const config::AppConfig& config) {
    // Filled by position, so the values must stay in the order in which Settings declares its
    // fields.
    return Settings{config.updater.endpoints, config.updater.allow_plain_http, config.updater.public_key,
                    config.version, kMaxPackageBytes};
}

Result<std::optional<Update>> check(const Settings& settings) {
    auto current = parse_version(settings.current_version);
    if (!current) return fail("The running version is not a semantic version: " + settings.current_version);
    HttpOptions options = http_options(settings, kManifestTimeoutSeconds);
    options.max_body_bytes = kMaxManifestBytes;
    // All endpoints are tested before the first request, so a single disallowed address fails the
    // check even when an earlier one is usable.
    for (const auto& endpoint : settings.endpoints)
        if (!url_allowed(endpoint, options)) return fail(kInsecureEndpointError);

    for (const auto& endpoint : settings.endpoints) {
        auto body = http_get_text(endpoint, options);
        if (!body) continue;
        auto manifest = parse_manifest(body.value());
        if (!manifest) continue;

        const ReleaseManifest& release = manifest.value();
        // The first valid manifest decides. With 1.4.0 running, a manifest for 1.4.0 or 1.3.9 ends
        // the check with no update, and later endpoints are not asked.
        if (release.version <=> *current != std::weak_ordering::greater) return std::optional<Update>();
        auto package = package_for(release, kPlatformKey);
        if (!package) return std::move(package).take_error();
        return std::optional<Update>(Update{release.version_text, settings.current_version, release.notes,
                                            release.pub_date, package.value().url, package.value().signature});
    }
    return fail(kNoValidManifestError);
}

Result<std::vector<std::uint8_t>> download(const Update& update, const Settings& settings,
                                           const DownloadListener& listener) {
    std::vector<std::uint8_t> package;
    auto emit = [&listener](const DownloadEvent& event) {
        // Calling an empty std::function throws, so this test lets callers pass no listener.
        if (listener) listener(event);
    };
    BodySink sink{
        [&](std::optional<std::uint64_t> length) {
            emit({DownloadEvent::Kind::Started, length, 0});
        },
        [&](const char* data, std::size_t length) {
            package.insert(package.end(), data, data + length);
            emit({DownloadEvent::Kind::Progress, std::nullopt, length});
        },
    };
    // 0 lifts the limit on the whole transfer, since a large package may take long on a slow link;
    // the stall timeout still applies.
    HttpOptions options = http_options(settings, 0);
    options.max_body_bytes = settings.max_package_bytes;
    auto result = http_get(update.download_url, options, sink);
    if (!result) return fail("Could not download the update: " + result.error());
    // Sent only on success; after a failure the listener gets no closing event.
    emit({DownloadEvent::Kind::Finished, std::nullopt, 0});
    return package;
}

Result<void> install(const Update& update, std::span<const std::uint8_t> package, const Settings& settings,
                     const std::filesystem::path& target) {
    auto verified = verified_signature(package, update.signature, settings.public_key);
    if (!verified) return std::move(verified).take_error();
    // A genuine signature alone is not enough: a correctly signed older package offered under a
    // newer version number is refused here.
    if (auto bound = check_trusted_comment(verified.value().trusted_comment, update.version,
                                           url_file_name(update.download_url));
        !bound) {
        return bound;
    }
    return replace_program_file(package, target);
}

Result<void> download_and_install(const Update& update, const Settings& settings,
                                  const DownloadListener& listener, const std::filesystem::path& target) {
    auto package = download(update, settings, listener);
    if (!package) return std::move(package).take_error();
    return install(update, package.value(), settings, target);
}

Result<void> download_and_install(const Update& update, const Settings& settings,
                                  const DownloadListener& listener) {
    // Resolved before the download, so a failure here costs no transfer.
    auto target = running_executable();
    if (!target) return std::move(target).take_error();
    return download_and_install(update, settings, listener, target.value());
}

}  // namespace zelvora::app::updater
