/*
 * Answers where a path really leads and whether that place is inside given folders or a kernel
 * folder. resolve_links comes first, since the two tests expect an absolute path with its links
 * followed.
 */
#include "app/path_rules.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace zelvora::app {
namespace fs = std::filesystem;

// If /a/link points to /b, the not yet existing /a/link/new.txt becomes /b/new.txt.
std::optional<fs::path> resolve_links(const fs::path& path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return std::nullopt;
    if (fs::exists(fs::status(absolute, ec))) {
        fs::path resolved = fs::canonical(absolute, ec);
        if (!ec) return resolved;
    }
    // A new name, or a link that leads nowhere (it is replaced, not followed).
    const fs::path folder = fs::canonical(absolute.parent_path(), ec);
    if (ec || !absolute.has_filename()) return std::nullopt;
    return folder / absolute.filename();
}

bool lies_in(const fs::path& resolved, const std::vector<fs::path>& folders) {
    std::vector<std::pair<dev_t, ino_t>> identities;
    for (const fs::path& folder : folders) {
        struct stat info {};
        // Missing folders are skipped and so match nothing.
        if (!folder.empty() && ::stat(folder.c_str(), &info) == 0) identities.emplace_back(info.st_dev, info.st_ino);
    }
    // Climbs one parent at a time, so a name that does not exist yet is still matched through its
    // folder. The root is its own parent, which ends the loop.
    for (fs::path at = resolved;; at = at.parent_path()) {
        struct stat info {};
        if (::stat(at.c_str(), &info) == 0 &&
            std::find(identities.begin(), identities.end(), std::pair(info.st_dev, info.st_ino)) != identities.end()) {
            return true;
        }
        if (at == at.parent_path() || at.empty()) return false;
    }
}

bool is_system_path(const fs::path& resolved) {
    auto part = resolved.begin();
    if (part == resolved.end() || *part != "/") return false;
    ++part;
    // Compares whole components: /dev and /dev/null match, /devices and /home/dev do not.
    return part != resolved.end() && (*part == "proc" || *part == "sys" || *part == "dev");
}

}  // namespace zelvora::app
