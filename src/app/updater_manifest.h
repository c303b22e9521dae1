#pragma once
// The release manifest served at the updater endpoints.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "common/semantic_version.h"

namespace zelvora::app::updater {

// The key of this build's entry in a manifest's `platforms` object:
// operating system and processor architecture joined by a hyphen.
inline constexpr std::string_view kPlatformKey = "linux-x86_64";

struct ReleasePackage {
    std::string url;
    std::string signature;  // base64 of the minisign signature file
};

struct ReleaseManifest {
    std::string version_text;
    SemanticVersion version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;  // RFC 3339, as written in the manifest
    nlohmann::json platforms;             // object, or null in the flat form
    std::optional<ReleasePackage> flat;   // top-level url and signature
};

// Whether `text` is an RFC 3339 date-time with a valid calendar date and time.
bool is_rfc3339(std::string_view text);

// Refuses anything that is not a manifest: no version, a version that is not
// semantic, non-text notes, an invalid pub_date, neither platforms nor a flat
// url and signature.
Result<ReleaseManifest> parse_manifest(std::string_view json_text);

// The package for `platform_key` (the flat form serves every platform).
Result<ReleasePackage> package_for(const ReleaseManifest& manifest, std::string_view platform_key);

}  // namespace zelvora::app::updater
