#pragma once
// Start-up: where the data lives, opening the database, the start-up backup,
// and the application's ends (exit, restart).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_handle.h"
#include "app/app_state.h"
#include "common/result.h"

namespace zelvora::app {

inline constexpr const char* kPortableFlagName = "portable.flag";
inline constexpr std::uint64_t kDefaultAutoBackupKeep = 7;
inline constexpr std::chrono::milliseconds kStartupBackupDelay{3000};

// The folder of the running program file, or nothing when it cannot be told.
std::optional<std::filesystem::path> program_dir();

// The per-user folder of this application: $XDG_DATA_HOME (an absolute path;
// else ~/.local/share) joined with the bundle identifier.
Result<std::filesystem::path> user_app_data_dir();

// True when "portable.flag" (any kind of entry) stands in the program folder.
bool is_portable(const std::optional<std::filesystem::path>& program_folder);

// (data folder, backup folder) beside the program, or nothing without a program folder.
std::optional<std::pair<std::filesystem::path, std::filesystem::path>> portable_dirs(
    const std::optional<std::filesystem::path>& program_folder);

// Folders searched for shipped resources (help pages, the demonstration
// scenario): the installed data folder "<prefix>/share/zelvora" beside the
// program's "bin", then the program folder itself (the build tree).
std::vector<std::filesystem::path> default_resource_dirs();

// Where set-up looks; current_setup_locations() reads this process's.
struct SetupLocations {
    std::optional<std::filesystem::path> program_dir;
    Result<std::filesystem::path> user_app_dir = fail("not resolved");
};
SetupLocations current_setup_locations();

// Decides portable mode, creates "Data" and "Backups", opens the database.
// Errors: "Failed to determine portable directories", "Cannot resolve app data
// dir: {e}", "Cannot create data dir: {e}", "Cannot create backup dir: {e}",
// or the database's own text. The caller then starts start_startup_backup.
Result<std::unique_ptr<AppState>> setup_app(const SetupLocations& locations);
Result<std::unique_ptr<AppState>> setup_app();

// The number of automatic copies to keep from the "auto_backup_count" text:
// absent or not a plain unsigned decimal (optional leading "+") gives 7,
// otherwise the number bounded to 3..30.
std::uint64_t auto_backup_keep_count(const std::optional<std::string>& setting);

// Reads the keep count under the connection lock (7 when the lock is poisoned)
// and releases the lock before answering.
std::uint64_t read_auto_backup_keep(AppState& state);

// The start-up backup itself: reads keep, then takes an automatic copy.
Result<std::string> startup_auto_backup(AppState& state);

// Starts a detached thread that waits `delay`, then runs startup_auto_backup
// and ignores its outcome. `state` must outlive the process.
void start_startup_backup(AppState& state, std::chrono::milliseconds delay = kStartupBackupDelay);

// Takes an automatic copy (a failure is printed to standard error and
// ignored), then asks the application to exit with status 0.
void exit_app(AppState& state, AppHandle& app);

}  // namespace zelvora::app
