#pragma once
// The page's file commands: saving a chosen file, reading a contacts file,
// and the products cache kept in the data folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"

namespace zelvora::app {

inline constexpr const char* kProductsCacheFileName = "products-cache.json";

// Largest file read_import_file takes: far above any contacts file.
inline constexpr std::uint64_t kMaxImportFileBytes = 64ull * 1024 * 1024;

// Writes `content` as the whole file at `path` (created or replaced).
Result<void> save_text_file(const std::string& path, const std::string& content);

// The file's text: UTF-8 (a leading mark dropped), else windows-1256.
// UTF-16 files, marked or not, are refused.
Result<std::string> read_import_file(const std::string& path);

Result<void> save_products_cache(const std::filesystem::path& data_dir, const std::string& json);

// The cached text, or nothing when no cache has been saved yet.
Result<std::optional<std::string>> load_products_cache(const std::filesystem::path& data_dir);

}  // namespace zelvora::app
