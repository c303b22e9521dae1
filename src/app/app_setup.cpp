/*
 * Finds the data and backup folders, opens the database in them and takes the automatic copies at
 * start and exit. setup_app() prefers the folders beside the program when the portable flag is
 * there and otherwise uses the per-user folder. The state it returns is then shared by the
 * start-up thread and exit_app(). Both read the number of copies to keep first and make the copy
 * afterwards. Failures during set-up go back to the caller, while a failed copy never stops the
 * program.
 */
#include "app/app_setup.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

#include "app/file_io.h"
#include "backup/backup_copies.h"
#include "backup/vacuum_copy.h"
#include "common/app_version.h"
#include "config/app_config.h"
#include "db/settings.h"

namespace zelvora::app {
namespace fs = std::filesystem;

namespace {

// Creates the folder and its missing parents; an existing non-folder fails.
Result<void> create_folder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail(ec.message());
    // Success must mean that a folder really stands there, so the type is looked at as well.
    if (!fs::is_directory(dir, ec)) return fail(os_error_text(EEXIST));
    return {};
}

std::optional<std::string> non_empty_env(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty text counts as not set.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

}  // namespace

std::optional<fs::path> program_dir() {
    std::error_code ec;
    // On Linux this link leads to the running program file, whatever the working directory is.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return std::nullopt;
    return exe.parent_path();
}

Result<fs::path> user_app_data_dir() {
    fs::path base;
    // A relative XDG_DATA_HOME is passed over, as it would depend on the working directory; HOME
    // is tried next.
    if (auto xdg = non_empty_env("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) {
        base = *xdg;
    } else {
        std::optional<std::string> home = non_empty_env("HOME");
        if (!home) {
            // The entry belongs to the C library and may be overwritten by a later call, so the
            // folder is copied at once.
            if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir) {
                home = entry->pw_dir;
            }
        }
        if (!home) return fail("neither XDG_DATA_HOME nor a home folder is known");
        base = fs::path(*home) / ".local" / "share";
    }
    return base / std::string(config::kIdentifier);
}

bool is_portable(const std::optional<fs::path>& program_folder) {
    if (!program_folder) return false;
    std::error_code ec;
    // status() follows links, so a link that leads nowhere counts as absent, and so does an entry
    // that cannot be examined.
    const fs::file_status flag = fs::status(*program_folder / kPortableFlagName, ec);
    return !ec && flag.type() != fs::file_type::not_found;
}

std::optional<std::pair<fs::path, fs::path>> portable_dirs(const std::optional<fs::path>& program_folder) {
    // An empty path would give the relative folders "Data" and "Backups" in the working directory.
    if (!program_folder || program_folder->empty()) return std::nullopt;
    return std::pair{*program_folder / "Data", *program_folder / "Backups"};
}

std::vector<fs::path> default_resource_dirs() {
    std::vector<fs::path> dirs;
    if (const auto folder = program_dir()) {
        // A program in /usr/bin gives /usr/share/zelvora. The path is worked out as text, without
        // asking the disk.
        dirs.push_back((*folder / ".." / "share" / "zelvora").lexically_normal());
        dirs.push_back(*folder);
    }
    return dirs;
}

SetupLocations current_setup_locations() { return SetupLocations{program_dir(), user_app_data_dir()}; }

Result<std::unique_ptr<AppState>> setup_app(const SetupLocations& locations) {
    const bool portable = is_portable(locations.program_dir);
    fs::path data_dir, backup_dir;
    if (portable) {
        const auto dirs = portable_dirs(locations.program_dir);
        if (!dirs) return fail("Failed to determine portable directories");
        std::tie(data_dir, backup_dir) = *dirs;
    } else {
        // An unknown user folder matters only here; portable mode works without one.
        if (!locations.user_app_dir) return fail("Cannot resolve app data dir: " + locations.user_app_dir.error());
        data_dir = locations.user_app_dir.value() / "Data";
        backup_dir = locations.user_app_dir.value() / "Backups";
    }

    if (auto made = create_folder(data_dir); !made) return fail("Cannot create data dir: " + made.error());
    if (auto made = create_folder(backup_dir); !made) return fail("Cannot create backup dir: " + made.error());

    // Copies cut short by a killed process are hidden but can be hundreds of MB.
    backup::remove_abandoned_partial_copies(data_dir, /*ours_too=*/true);
    // Must come before the start-up thread runs, because ours_too could otherwise cover a copy
    // still being written.
    backup::remove_abandoned_partial_copies(backup_dir, /*ours_too=*/true);

    auto db = db::init_db(data_dir / std::string(db::DB_FILE_NAME));
    if (!db) return std::move(db).take_error();

    // Built only after every step has succeeded, so the caller never gets a half-filled state.
    auto state = std::make_unique<AppState>();
    state->data_dir = std::move(data_dir);
    state->backup_dir = std::move(backup_dir);
    state->db = std::move(db).value();
    state->is_portable = portable;
    return state;
}

Result<std::unique_ptr<AppState>> setup_app() { return setup_app(current_setup_locations()); }

// "+12" gives 12, "1" gives 3 and "99" gives 30, while "-5" and "7 " are not plain digits and give
// the default 7.
std::uint64_t auto_backup_keep_count(const std::optional<std::string>& setting) {
    if (!setting) return kDefaultAutoBackupKeep;
    std::string_view text = *setting;
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return kDefaultAutoBackupKeep;
    for (const char c : text) {
        if (c < '0' || c > '9') return kDefaultAutoBackupKeep;
    }
    std::uint64_t value = 0;
    // Only digits are left by now, so what can still fail is a number too large for 64 bits; that
    // gives 7, not 30.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return kDefaultAutoBackupKeep;
    return std::min<std::uint64_t>(std::max<std::uint64_t>(value, 3), 30);
}

std::uint64_t read_auto_backup_keep(AppState& state) {
    auto guard = state.db->lock();
    if (!guard) return kDefaultAutoBackupKeep;
    return auto_backup_keep_count(db::get_setting(guard.value().handle(), "auto_backup_count"));
}

Result<std::string> startup_auto_backup(AppState& state) {
    const std::uint64_t keep = read_auto_backup_keep(state);
    return backup::create_auto_backup_tagged(*state.db, state.backup_dir, kAppVersion, keep);
}

void start_startup_backup(AppState& state, std::chrono::milliseconds delay) {
    try {
        // The delay is captured by value because this function returns long before the thread has
        // finished waiting.
        std::thread([&state, delay] {
            // An exception that leaves a thread's function would end the whole process.
            try {
                std::this_thread::sleep_for(delay);
                (void)startup_auto_backup(state);
            } catch (...) {
                // The start-up copy is best effort; the application goes on.
            }
        }).detach();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Zelvora: could not start the start-up backup thread: %s\n", e.what());
        std::exit(101);
    }
}

void exit_app(AppState& state, AppHandle& app) {
    // Turns an exception into a failed result, so the exit request below is still reached.
    auto copy = [&]() -> Result<std::string> {
        try {
            const std::uint64_t keep = read_auto_backup_keep(state);
            return backup::create_auto_backup_tagged(*state.db, state.backup_dir, kAppVersion, keep);
        } catch (const std::exception& e) {
            return fail(e.what());
        }
    }();
    if (!copy) {
        std::fprintf(stderr, "Auto-backup on exit failed (ignored): %s\n", copy.error().c_str());
        std::fflush(stderr);
    }
    app.exit(0);
}

}  // namespace zelvora::app
