#pragma once
// Whole-file copies of the live database in the backup folder: their names,
// making them, rotating old automatic ones into ".trash", and listing them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/app_version.h"
#include "common/result.h"

namespace zelvora::db {
class Database;
}

namespace zelvora::backup {

namespace fs = std::filesystem;

// Ordinary copies are tagged with kAppVersion; this tags the safety copy taken before a restore.
inline constexpr std::string_view kRestoreVersionTag = "restore";
inline constexpr std::uint64_t kDefaultAutoBackupKeep = 7;
inline constexpr std::uint64_t kRestoreSafetyKeep = 20;
inline constexpr std::string_view kTrashFolderName = ".trash";

struct BackupEntry {
    std::string filename;  // empty when the name is not valid UTF-8
    std::string path;
    std::uint64_t size_bytes = 0;
    std::string created_at;
    bool is_auto_backup = false;

    // Keys in declared field order, as the page expects them.
    nlohmann::ordered_json to_json() const;
};

nlohmann::ordered_json backup_entries_to_json(const std::vector<BackupEntry>& entries);

// Local time as "%Y-%m-%d_%H%M%S".
std::string backup_timestamp();

std::string manual_backup_name(std::string_view timestamp, std::string_view version_tag);
std::string auto_backup_name(std::string_view timestamp, std::string_view version_tag);

// The creation stamp written in a copy's name ("2026-03-14_093005" or the date
// alone), or nothing when the name carries none.
std::optional<std::string> created_at_from_name(std::string_view filename);

// Creates the folder and its parents unless something already stands there.
Result<void> ensure_dir(const fs::path& dir);

// A manual copy; answers the new file's full path.
Result<std::string> create_backup(db::Database& db, const fs::path& backup_dir,
                                  std::string_view version_tag = kAppVersion);

// An automatic copy tagged with the app version, then rotation keeping
// `max_backups` automatic copies (absent: 7; 0: no rotation).
Result<std::string> create_auto_backup(db::Database& db, const fs::path& backup_dir,
                                       std::optional<std::uint64_t> max_backups);

// An automatic copy under any tag; `keep` 0 means no rotation.
// With `never_collide`, a name already taken within the same second gets a
// counter after the time ("..._093005_2_v...") instead of failing.
Result<std::string> create_auto_backup_tagged(db::Database& db, const fs::path& backup_dir,
                                              std::string_view version_tag, std::uint64_t keep,
                                              bool never_collide = false);

// The copies directly inside the folder, newest first; a missing folder is empty.
Result<std::vector<BackupEntry>> list_backups(const fs::path& backup_dir);

}  // namespace zelvora::backup
