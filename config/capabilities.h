#pragma once
// Which shell services the page may call. Native commands are not listed here:
// they go to the dispatcher whatever this set says.
//
// A permission is named "<service>:<operation>", for example "dialog:save",
// "opener:open_url" or "updater:check". Anything not in the table is refused.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace zelvora::config {

// File-system scope groups: folder creation, and everything that only reads.
enum class FsScope { None, Create, Read };

struct Capability {
    std::string_view permission;
    FsScope scope = FsScope::None;
};

struct CapabilitySet {
    std::string_view window_pattern;  // window label the entries apply to
    std::span<const Capability> entries;
};

// The compiled-in set (131 entries).
const CapabilitySet& capability_set();

// Answers ok when `permission` is allowed for this window and origin, else
// "Command <permission> not allowed by ACL" (also for other windows and for
// pages that are not our own).
Result<void> check_capability(std::string_view window_label, bool origin_is_local,
                              std::string_view permission);

// The opener's own scope: "mailto:", "tel:", "http://" and "https://" URLs.
// Refusal: "Not allowed to open url " + url.
Result<void> check_opener_url(std::string_view url);

// Folders the file-system scope patterns start from; an unknown one matches
// nothing. The desktop layer fills them in.
struct ScopeFolders {
    std::optional<std::filesystem::path> app_data;   // the application's own data folder
    std::optional<std::filesystem::path> documents;
    std::optional<std::filesystem::path> downloads;
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> resources;  // the program's resource folder
    std::optional<std::filesystem::path> programs;   // the user's folder for programs
};

// Checks a file-system call's path against its permission's scope group: the
// path must be absolute and lie at or below one of the scope folders. Call
// after check_capability. Refusal: "forbidden path: " + path.
Result<void> check_fs_path(std::string_view permission, const std::filesystem::path& path,
                           const ScopeFolders& folders);

}  // namespace zelvora::config
