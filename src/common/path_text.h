#pragma once
// Turning file-system paths into the texts that cross the page boundary.
// Linux paths are bytes; the page only takes UTF-8.

#include <filesystem>
#include <string>

namespace zelvora {

// The path as shown to the user: its bytes, made valid UTF-8 by utf8_lossy.
std::string display_path(const std::filesystem::path& path);

// True when the path's metadata can be read (it exists, links followed).
bool metadata_readable(const std::filesystem::path& path);

}  // namespace zelvora
