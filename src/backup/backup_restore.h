#pragma once
// Checking a backup copy, putting one back into the live database, and file
// digests. Only files of our own folders are ever opened.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace zelvora::db {
class Database;
}

namespace zelvora::backup {

namespace fs = std::filesystem;

struct BackupVerification {
    bool is_valid = false;
    std::string integrity_result;
    // Table name -> row count, -1 when not counted; in the copy's own order.
    std::vector<std::pair<std::string, std::int64_t>> table_counts;

    // Keys in declared field order, as the page expects them.
    nlohmann::ordered_json to_json() const;
};

// `backup_path` must name a regular ".sqlite" file directly inside
// `backup_dir` (links resolved); anything else is "not found".
Result<BackupVerification> verify_backup(const fs::path& backup_dir, const std::string& backup_path);

// Replaces the live contents with the copy after probing it and taking a
// safety copy; answers the success text naming both files.
Result<std::string> restore_backup(db::Database& db, const fs::path& backup_dir,
                                   const std::string& backup_path);

// SHA-256 of a file inside one of `allowed_dirs` (the data and backup
// folders), as 64 lower-case hexadecimal digits.
Result<std::string> compute_file_checksum(const std::string& file_path,
                                          const std::vector<fs::path>& allowed_dirs);

namespace detail {
// Restore with a hook run after the safety copy, just before the live
// database is locked: lets tests change the copy under the restore.
Result<std::string> restore_backup_with_hook(db::Database& db, const fs::path& backup_dir,
                                             const std::string& backup_path,
                                             const std::function<void()>& before_copy);
}  // namespace detail

}  // namespace zelvora::backup
