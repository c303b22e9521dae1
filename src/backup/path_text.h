#pragma once
// Turning file-system paths into the texts that cross the page boundary.
// Linux paths are bytes; the page only takes UTF-8.

#include <filesystem>
#include <string>
#include <string_view>

namespace zelvora::backup {

// The text with every byte that starts no valid UTF-8 character replaced by U+FFFD
// (utf8_lossy in common/utf8.h replaces a broken sequence with one U+FFFD instead).
std::string lossy_utf8(std::string_view bytes);

// The path as shown to the user: its bytes, made valid UTF-8.
std::string display_path(const std::filesystem::path& path);

// True when the path's metadata can be read (it exists, links followed).
bool metadata_readable(const std::filesystem::path& path);

}  // namespace zelvora::backup
