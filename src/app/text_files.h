#pragma once
// The page's file commands: saving a chosen file, reading a contacts file,
// and the products cache kept in the data folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace zelvora::app {

inline constexpr const char* kProductsCacheFileName = "products-cache.json";

// Largest file read_import_file takes. The file is read in pieces, so this
// bounds only the time the read takes: 2 GB is six times a phone export of
// 5,000 contacts with photos.
inline constexpr std::uint64_t kMaxImportFileBytes = 2ull * 1024 * 1024 * 1024;
// Most text it answers, photos left out: far above any address book's text.
inline constexpr std::size_t kMaxImportTextBytes = 64ull * 1024 * 1024;

// What a saved text may never replace or land in.
struct SaveLimits {
    std::vector<std::filesystem::path> folders;  // the data and backup folders
    std::vector<std::filesystem::path> files;    // the database and its companion files
};

// Writes `content` as the whole file at `path` (created or replaced). Refused,
// links followed, inside the limits' folders, over one of their files under
// another name, and over anything that is not a regular file or a folder.
Result<void> save_text_file(const std::string& path, const std::string& content, const SaveLimits& limits);

// The file's text: UTF-8 (a leading mark dropped), else windows-1256.
// UTF-16 files, marked or not, are refused, and so is anything under /proc,
// /sys and /dev. Unless the file is named as CSV, vCard photos and other
// binary values are left out (see VcardBinaryFilter).
Result<std::string> read_import_file(const std::string& path);

Result<void> save_products_cache(const std::filesystem::path& data_dir, const std::string& json);

// The cached text, or nothing when no cache has been saved yet.
Result<std::optional<std::string>> load_products_cache(const std::filesystem::path& data_dir);

}  // namespace zelvora::app
