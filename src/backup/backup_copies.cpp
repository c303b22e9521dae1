/*
 * Makes whole-file copies of the live database in a backup folder, lists them, and moves surplus
 * automatic ones into a trash folder inside it. Manual and automatic copies take the same path:
 * ensure the folder, build the name, copy under the database lock, then look for the new file. An
 * automatic copy may be followed by a listing, which the rotation walks and whose newest-first
 * order it depends on. Kind and creation time are read back from the file names, so the code that
 * builds names and the code that parses them must change together.
 */
#include "backup/backup_copies.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <system_error>

#include <sys/stat.h>

#include "backup/vacuum_copy.h"
#include "common/os_error.h"
#include "common/path_text.h"
#include "common/utf8.h"
#include "db/database.h"
#include "db/timestamps.h"

namespace zelvora::backup {
namespace {

// Zero-padded fields from year down to second make text order equal to clock order, which the sort
// in list_backups relies on.
std::string format_local(std::time_t when) { return db::format_local_time(when, "%Y-%m-%d_%H%M%S"); }

// Tests the shape and not the calendar: "2026-03-14" has ten characters and two hyphens, and no
// digit is looked at.
bool is_date_part(std::string_view part) {
    return part.size() == 10 && std::count(part.begin(), part.end(), '-') == 2;
}

// Six ASCII digits exactly, so a collision counter such as "2" is not taken for a time.
bool is_time_part(std::string_view part) {
    return part.size() == 6 &&
           std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Views of string literals, which live as long as the program. The last two are beginnings that a
// cause or a path is appended to.
struct CopyTexts {
    std::string_view non_utf8;
    std::string_view vacuum_failed;
    std::string_view not_created;
};

constexpr CopyTexts kManualTexts{"Backup path contains non-UTF-8 characters", "VACUUM INTO failed: ",
                                 "Backup file was not created at "};
constexpr CopyTexts kAutoTexts{"Auto-backup path contains non-UTF-8 characters",
                               "VACUUM INTO (auto) failed: ", "Auto-backup file was not created at "};

// Steps shared by both kinds of copy: folder, name, copy under the lock, check.
Result<std::string> make_copy(db::Database& db, const fs::path& backup_dir, const std::string& name,
                              const CopyTexts& texts) {
    if (auto made = ensure_dir(backup_dir); !made) return std::move(made).take_error();

    const fs::path target = backup_dir / name;
    // The whole path is tested, folder part included, before the lock is taken, because it is
    // handed back as text.
    if (!is_valid_utf8(target.native())) return fail(std::string(texts.non_utf8));

    {
        // The guard ends with this block, so the file check and any rotation run without holding
        // up other users of the database.
        auto guard = db.lock();
        if (!guard) return fail("Failed to acquire db lock: " + guard.error());
        auto copied = vacuum_into_new_file(guard.value().handle(), target);
        // The cause must stay at the very end of the text: create_auto_backup_tagged recognises a
        // taken name by how the error ends.
        if (!copied) return fail(std::string(texts.vacuum_failed) + copied.error());
    }

    if (!metadata_readable(target)) return fail(std::string(texts.not_created) + display_path(target));
    return target.native();
}

// Moves one old automatic copy into ".trash"; answers the warning message on failure.
Result<void> move_to_trash(const fs::path& backup_dir, const fs::path& file) {
    const fs::path trash = backup_dir / kTrashFolderName;
    if (auto made = ensure_dir(trash); !made) return made;
    if (!file.has_filename()) return fail("Cannot determine filename for trash move");

    // The name is kept, and a file of that name already in the trash is replaced, by the rename as
    // well as by the copy below.
    const fs::path destination = trash / file.filename();
    std::error_code ec;
    fs::rename(file, destination, ec);
    if (!ec) return {};

    // Across file systems a rename cannot work: copy, then remove the original.
    fs::copy_file(file, destination, fs::copy_options::overwrite_existing, ec);
    // A successful copy clears the error left by the rename, so the original is removed only once
    // its copy is complete.
    if (!ec) fs::remove(file, ec);
    if (ec) return fail("Failed to move " + display_path(file) + " to trash: " + ec.message());
    return {};
}

// Expects the newest entry first. With `keep` 7 and nine automatic copies, the eighth and ninth
// are moved; manual copies are passed over before counting. A failed move is only a warning, since
// the new copy already exists.
void rotate_auto_backups(const std::vector<BackupEntry>& entries, const fs::path& backup_dir,
                         std::uint64_t keep) {
    std::uint64_t seen = 0;
    for (const BackupEntry& entry : entries) {
        if (!entry.is_auto_backup) continue;
        if (++seen <= keep) continue;

        // Automatic copies have UTF-8 names, so the listed path is the real one.
        const fs::path file = fs::path(entry.path);
        if (!metadata_readable(file)) continue;  // gone since the listing: someone else moved it
        if (auto moved = move_to_trash(backup_dir, file); !moved) {
            std::cerr << "Warning: failed to move old auto-backup " << display_path(file)
                      << " to trash: " << moved.error() << std::endl;
        }
    }
}

}  // namespace

nlohmann::ordered_json BackupEntry::to_json() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["filename"] = filename;
    out["path"] = path;
    out["size_bytes"] = size_bytes;
    out["created_at"] = created_at;
    out["is_auto_backup"] = is_auto_backup;
    return out;
}

// Starting from an explicit array makes an empty list come out as [] and not as null.
nlohmann::ordered_json backup_entries_to_json(const std::vector<BackupEntry>& entries) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const BackupEntry& entry : entries) out.push_back(entry.to_json());
    return out;
}

std::string backup_timestamp() { return format_local(std::time(nullptr)); }

// "2026-03-14_093005" and "restore" give "Zelvora_2026-03-14_093005_vrestore.sqlite";
// created_at_from_name splits at these underscores.
std::string manual_backup_name(std::string_view timestamp, std::string_view version_tag) {
    std::string name = "Zelvora_";
    name += timestamp;
    name += "_v";
    name += version_tag;
    name += ".sqlite";
    return name;
}

// The "auto_" start is what list_backups looks for, and so what makes a file subject to rotation.
std::string auto_backup_name(std::string_view timestamp, std::string_view version_tag) {
    return "auto_" + manual_backup_name(timestamp, version_tag);
}

// "auto_2026-03-14_093005_2_vrestore.sqlite" splits into auto, 2026-03-14, 093005, 2 and vrestore,
// and gives "2026-03-14_093005"; the counter is dropped.
std::optional<std::string> created_at_from_name(std::string_view filename) {
    std::string_view stem = filename;
    constexpr std::string_view kExt = ".sqlite";
    while (stem.size() >= kExt.size() && stem.substr(stem.size() - kExt.size()) == kExt) {
        stem.remove_suffix(kExt.size());
    }

    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t cut = stem.find('_', start);
        parts.push_back(stem.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
        if (cut == std::string_view::npos) break;
        start = cut + 1;
    }

    // The first part shaped like a date decides; without a time right after it, the date alone is
    // the answer.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!is_date_part(parts[i])) continue;
        std::string stamp(parts[i]);
        if (i + 1 < parts.size() && is_time_part(parts[i + 1])) {
            stamp += '_';
            stamp += parts[i + 1];
        }
        return stamp;
    }
    return std::nullopt;
}

Result<void> ensure_dir(const fs::path& dir) {
    if (metadata_readable(dir)) return {};  // something stands there, folder or not
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail("Failed to create directory " + display_path(dir) + ": " + ec.message());
    return {};
}

Result<std::string> create_backup(db::Database& db, const fs::path& backup_dir, std::string_view version_tag) {
    return make_copy(db, backup_dir, manual_backup_name(backup_timestamp(), version_tag), kManualTexts);
}

Result<std::string> create_auto_backup(db::Database& db, const fs::path& backup_dir,
                                       std::optional<std::uint64_t> max_backups) {
    return create_auto_backup_tagged(db, backup_dir, kAppVersion, max_backups.value_or(kDefaultAutoBackupKeep));
}

Result<std::string> create_auto_backup_tagged(db::Database& db, const fs::path& backup_dir,
                                              std::string_view version_tag, std::uint64_t keep, bool never_collide) {
    const std::string stamp = backup_timestamp();
    auto made = make_copy(db, backup_dir, auto_backup_name(stamp, version_tag), kAutoTexts);
    // Only a taken name is retried, with the counters 2 to 1000 and the same stamp; another kind
    // of failure ends the loop at once.
    for (int n = 2; never_collide && !made && made.error().ends_with(kOutputFileExists) && n <= 1000; ++n) {
        made = make_copy(db, backup_dir, auto_backup_name(stamp + "_" + std::to_string(n), version_tag), kAutoTexts);
    }
    // Old copies are moved away only after a new one has been made.
    if (!made || keep == 0) return made;

    auto listed = list_backups(backup_dir);
    if (!listed) return std::move(listed).take_error();
    rotate_auto_backups(listed.value(), backup_dir, keep);
    return made;
}

Result<std::vector<BackupEntry>> list_backups(const fs::path& backup_dir) {
    if (!metadata_readable(backup_dir)) return std::vector<BackupEntry>{};

    std::error_code ec;
    fs::directory_iterator it(backup_dir, ec);
    if (ec) {
        return fail("Failed to read backup directory " + display_path(backup_dir) + ": " + ec.message());
    }

    std::vector<BackupEntry> entries;
    for (const fs::directory_iterator end; it != end;) {
        const fs::path path = it->path();
        std::error_code type_ec;
        // The status follows links, so a link to a regular file is listed, while the trash folder
        // is neither listed nor entered.
        const bool is_file = fs::is_regular_file(fs::status(path, type_ec));
        if (is_file && path.extension() == ".sqlite") {
            BackupEntry entry;
            const std::string name = path.filename().native();
            // A file left with an empty name here counts as manual, is not rotated, and is dated
            // by its modification time.
            entry.filename = is_valid_utf8(name) ? name : std::string();
            entry.path = display_path(path);

            struct stat info {};
            if (::stat(path.c_str(), &info) != 0) {
                return fail("Failed to stat " + display_path(path) + ": " + os_error_text(errno));
            }
            entry.size_bytes = static_cast<std::uint64_t>(info.st_size);
            entry.is_auto_backup = entry.filename.size() >= 5 && entry.filename.starts_with("auto_");
            auto stamp = created_at_from_name(entry.filename);
            entry.created_at = stamp ? *stamp : format_local(info.st_mtim.tv_sec);
            entries.push_back(std::move(entry));
        }
        // The loop advances by hand because ++ would throw; on an error the iterator becomes the
        // end, so the test must come before the loop condition.
        it.increment(ec);
        if (ec) return fail("DirEntry error: " + ec.message());
    }

    // A bare date sorts as older than the same date with a time, being its prefix. Equal stamps
    // keep the order in which the folder was read.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BackupEntry& a, const BackupEntry& b) { return a.created_at > b.created_at; });
    return entries;
}

}  // namespace zelvora::backup
