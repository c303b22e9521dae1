#pragma once
// The self-update facility: asks the release manifest for a newer version,
// downloads its package with progress, verifies the package's minisign
// signature and only then replaces the program file.
//
// Every call blocks; run them off the window's thread. Listener callbacks
// are called on the calling thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace zelvora::config {
struct AppConfig;
}

namespace zelvora::app::updater {

// A manifest is a few hundred bytes of JSON; anything near this is not one.
inline constexpr std::uint64_t kMaxManifestBytes = 1024 * 1024;
// The package is the program file (a few MB stripped, some 40 MB with debug
// information) and is held in memory whole until its signature is checked:
// room for a build several times larger, while a hostile server cannot make
// the download fill memory or disk.
inline constexpr std::uint64_t kMaxPackageBytes = 256ull * 1024 * 1024;

struct Settings {
    std::vector<std::string> endpoints;  // manifest URLs, tried in this order
    bool allow_plain_http = false;       // otherwise only https is used
    std::string public_key;              // base64 of the minisign public-key file
    std::string current_version;         // the running version, a semantic version
    std::uint64_t max_package_bytes = kMaxPackageBytes;
};

// The compiled-in updater settings, compared against the configuration's version.
Settings settings_from_config(const config::AppConfig& config);

// An offered update: what the page shows and what the download needs.
struct Update {
    std::string version;                // offered version, as the manifest writes it
    std::string current_version;        // the running version it is newer than
    std::optional<std::string> notes;   // release notes
    std::optional<std::string> date;    // publication date, RFC 3339
    std::string download_url;
    std::string signature;              // base64 of the minisign signature file
};

struct DownloadEvent {
    enum class Kind { Started, Progress, Finished };
    Kind kind = Kind::Started;
    std::optional<std::uint64_t> content_length;  // Started: when the server announced it
    std::uint64_t chunk_length = 0;               // Progress: bytes in this chunk
};

using DownloadListener = std::function<void(const DownloadEvent&)>;

inline constexpr const char* kNoValidManifestError = "Could not fetch a valid release JSON from the remote";
inline constexpr const char* kInsecureEndpointError =
    "The configured updater endpoint must use a secure protocol like `https`.";

// Nothing when the first endpoint that yields a valid manifest offers a
// version not higher than the running one.
Result<std::optional<Update>> check(const Settings& settings);

// The package bytes; events in the order Started, Progress..., Finished.
Result<std::vector<std::uint8_t>> download(const Update& update, const Settings& settings,
                                           const DownloadListener& listener);

// Verifies `package` against the update's signature and the configured key,
// and that the signature's trusted comment names the offered version and the
// package's file name, then replaces `target`; a package that does not verify
// changes nothing.
Result<void> install(const Update& update, std::span<const std::uint8_t> package, const Settings& settings,
                     const std::filesystem::path& target);

Result<void> download_and_install(const Update& update, const Settings& settings,
                                  const DownloadListener& listener, const std::filesystem::path& target);

// The same, replacing the running program's own file.
Result<void> download_and_install(const Update& update, const Settings& settings,
                                  const DownloadListener& listener);

}  // namespace zelvora::app::updater
