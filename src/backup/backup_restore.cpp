/*
 * Verifies a backup copy, puts one back into the live database, and computes the SHA-256 of a
 * file. Each operation first resolves the given path and refuses it outside the permitted folders.
 * A restore has a fixed order: open the copy, compare it with the live format and the expected
 * tables, take a safety copy, then overwrite the live pages under the lock, check them and prepare
 * the schema. A failure before the page copy leaves the live data as it was; after that the safety
 * copy is written back by the same page-copying step.
 */
#include "backup/backup_restore.h"

#include <algorithm>
#include <array>
#include <memory>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cwctype>
#include <exception>
#include <iostream>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backup/backup_copies.h"
#include "backup/copy_layout.h"
#include "backup/sqlite_file.h"
#include "common/os_error.h"
#include "common/text.h"
#include "db/database.h"
#include "db/record_insert.h"
#include "db/schema.h"
#include "db/statement.h"

namespace zelvora::backup {
namespace {

// The pages copied in one backup step and the pause between steps: 10,000 pages take 100 steps and
// 99 pauses, about half a second of waiting.
constexpr int kPagesPerStep = 100;
constexpr auto kStepPause = std::chrono::milliseconds(5);

// Resolving needs the path to exist, so a missing file gives nothing, like an empty path. The
// callers compare results part by part, which means something only once links and ".." are gone.
std::optional<fs::path> canonical_path(const fs::path& path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    if (ec) return std::nullopt;
    return resolved;
}

// The file itself when it is a regular ".sqlite" file directly inside the
// backup folder once every link is resolved.
std::optional<fs::path> confined_backup_file(const fs::path& backup_dir, const std::string& given) {
    // The folder is resolved too: if it were reached through a link, its unresolved path would not
    // equal the parent of the resolved file.
    const auto folder = canonical_path(backup_dir);
    const auto file = canonical_path(fs::path(given));
    if (!folder || !file) return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(*file, ec)) return std::nullopt;
    // Parent and extension are those of the resolved file, so a link in the folder is judged by
    // its target: "a.sqlite" pointing to a file in another folder is refused.
    if (file->parent_path() != *folder || file->extension() != ".sqlite") return std::nullopt;
    return file;
}

// SQLite takes an empty or very short file for an empty database; a copy of
// ours starts with the file header and holds at least one whole page.
bool has_database_header(const fs::path& file) {
    // The explicit length keeps the zero byte that ends the header; without it the view would stop
    // after 15 characters and could not equal the 16 bytes read.
    constexpr std::string_view kMagic("SQLite format 3\0", 16);
    constexpr std::uintmax_t kSmallestPage = 512;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size < kSmallestPage) return false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    char head[16];
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    // A read that brings fewer than 16 bytes counts as no header.
    return got == static_cast<ssize_t>(sizeof head) && std::string_view(head, sizeof head) == kMagic;
}

// True when `inner` lies below `outer` (both canonical).
bool is_below(const fs::path& inner, const fs::path& outer) {
    // Compares whole path parts and not characters, so /data/backup2 is not below /data/backup.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *i != *o) return false;
    }
    // Something must be left over: a folder is not below itself.
    return i != inner.end();
}

// Wider than confined_backup_file: any depth and any extension will do. A folder that cannot be
// resolved is passed over, and an empty list refuses every file. The type of the file is left to
// the caller, which checks it after opening.
std::optional<fs::path> confined_file(const std::string& given, const std::vector<fs::path>& allowed_dirs) {
    const auto file = canonical_path(fs::path(given));
    if (!file) return std::nullopt;
    for (const fs::path& dir : allowed_dirs) {
        const auto folder = canonical_path(dir);
        if (folder && is_below(*file, *folder)) return file;
    }
    return std::nullopt;
}

// Letters and digits in the Unicode sense, judged by the C library's UTF-8 tables.
bool is_plain_table_name(std::string_view name) {
    // Made once, on the first call, and kept for the life of the process. It does not depend on
    // the locale the program runs under; if the system lacks it, the code below falls back to
    // ASCII names.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::mbstate_t state{};
    const char* at = name.data();
    std::size_t left = name.size();
    while (left > 0) {
        wchar_t wc = 0;
        std::size_t used = 0;
        if (utf8) {
            // mbrtowc takes no locale argument, so the locale is switched for this thread alone
            // and put back straight after the call.
            const locale_t previous = uselocale(utf8);
            used = std::mbrtowc(&wc, at, left, &state);
            uselocale(previous);
        } else {
            const unsigned char c = static_cast<unsigned char>(*at);
            if (c >= 0x80) return false;
            wc = static_cast<wchar_t>(c);
            used = 1;
        }
        // Zero means a NUL character, -1 an invalid sequence and -2 one cut off at the end of the
        // name. Refusing all three also ensures that each further round moves forward.
        if (used == 0 || used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) return false;
        const bool alnum = utf8 ? iswalnum_l(static_cast<wint_t>(wc), utf8) != 0
                                : std::iswalnum(static_cast<wint_t>(wc)) != 0;
        // "order_items" passes; "order items" is refused at the blank.
        if (!alnum && wc != L'_') return false;
        at += used;
        left -= used;
    }
    return true;
}

// The two prefixes let verify_backup and probe_backup word a failure in their own way, one for
// preparing the query and one for running it.
Result<std::vector<std::string>> table_names(sqlite3* db, std::string_view prepare_prefix,
                                             std::string_view query_prefix) {
    auto stmt = db::Statement::prepare(
        db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    if (!stmt) return fail(std::string(prepare_prefix) + stmt.error());
    std::vector<std::string> names;
    for (;;) {
        const int rc = stmt.value().step();
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            // An error on the first row is a failure; after at least one name it ends the list
            // with the names read so far. In a restore, a required table missing from such a list
            // is then refused by name.
            if (names.empty()) return fail(std::string(query_prefix) + db::last_error(db));
            break;
        }
        const unsigned char* text = sqlite3_column_text(stmt.value().get(), 0);
        if (text) names.emplace_back(reinterpret_cast<const char*>(text));
    }
    return names;
}

// Copies every page of `source` into the live connection with the online
// backup, which writes them in one transaction of the live database.
Result<void> copy_pages_into(sqlite3* live, sqlite3* source) {
    // The destination comes first, then the source. SQLite records a failed start on the
    // destination connection, which is why the message is read from there.
    sqlite3_backup* backup = sqlite3_backup_init(live, "main", source, "main");
    if (!backup) return fail("Failed to initialise backup API: " + db::last_error(live));
    for (;;) {
        const int rc = sqlite3_backup_step(backup, kPagesPerStep);
        if (rc == SQLITE_DONE) break;
        // SQLITE_OK means that pages are left. Busy and locked are passing states after which the
        // same step may be tried again, so all three wait and go on.
        if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            std::this_thread::sleep_for(kStepPause);
            continue;
        }
        // Finishing is required on failure too: it releases the backup object and rolls back the
        // unfinished write transaction on the live database.
        sqlite3_backup_finish(backup);
        return fail("Backup API run_to_completion failed: " + db::last_error(live));
    }
    if (sqlite3_backup_finish(backup) != SQLITE_OK) {
        return fail("Backup API run_to_completion failed: " + db::last_error(live));
    }
    return {};
}

// The columns each application table must have in a copy: today's layout,
// less the columns the migrations add to older copies.
Result<std::vector<std::pair<std::string, std::vector<std::string>>>> reference_columns() {
    // The wanted columns are read from freshly made tables, so a column added to the schema
    // becomes required by itself unless it is listed as added by a migration. `scratch` owns the
    // connection and must outlive the loop.
    auto scratch = scratch_with_tables();
    if (!scratch) return std::move(scratch).take_error();
    sqlite3* raw = scratch.value().get();
    std::vector<std::pair<std::string, std::vector<std::string>>> tables;
    for (std::string_view table : db::EXPORT_TABLES) {
        auto columns = db::table_columns(raw, table);
        if (!columns) return std::move(columns).take_error();
        std::vector<std::string> wanted;
        for (std::string& column : columns.value()) {
            if (!db::added_by_migration(table, column)) wanted.push_back(std::move(column));
        }
        tables.emplace_back(std::string(table), std::move(wanted));
    }
    return tables;
}

// What a copy must share with the live database for its pages to be usable
// there: SQLite fixes a connection's text encoding once, and the online
// backup cannot change the page size of a database in WAL mode.
struct FileFormat {
    std::string encoding;
    std::int64_t page_size = 0;
};

Result<FileFormat> file_format(sqlite3* db) {
    auto encoding = db::Statement::prepare(db, "PRAGMA encoding");
    if (!encoding) return std::move(encoding).take_error();
    if (encoding.value().step() != SQLITE_ROW) return fail(db::last_error(db));
    const unsigned char* text = sqlite3_column_text(encoding.value().get(), 0);
    FileFormat format;
    // Copied at once, because SQLite's text is valid only until the statement is stepped again or
    // finalized.
    format.encoding = text ? reinterpret_cast<const char*>(text) : "";
    auto page_size = db::query_int(db, "PRAGMA page_size");
    if (!page_size) return std::move(page_size).take_error();
    format.page_size = page_size.value();
    return format;
}

// Holds the lock just for these two reads, so the database is free while the copy is probed, which
// may take long.
Result<FileFormat> live_format(db::Database& db) {
    auto guard = db.lock();
    if (!guard) return fail("Failed to acquire db lock: " + guard.error());
    auto format = file_format(guard.value().handle());
    if (!format) return fail("Failed to read the database's format: " + format.error());
    return format;
}

// Refuses, before anything changes, a file that is not a sound database of ours.
Result<void> probe_backup(sqlite3* source, const FileFormat& live) {
    // A bare "SELECT 1" never reads the file; counting the schema does.
    auto probe = db::query_int(source, "SELECT 1 WHERE (SELECT COUNT(*) FROM sqlite_master) >= 0");
    if (!probe) return fail("Backup file failed SELECT 1 check: " + probe.error());
    if (probe.value() != 1) return fail("Backup file integrity probe returned unexpected result");

    auto format = file_format(source);
    if (!format) return fail("Backup file failed SELECT 1 check: " + format.error());
    if (format.value().encoding != live.encoding) {
        return fail("Backup file cannot be restored: its text encoding is " + format.value().encoding +
                    ", the database's is " + live.encoding);
    }
    // A copy with pages of 1024 bytes is refused for a database with pages of 4096, here and not
    // halfway through the page copy.
    if (format.value().page_size != live.page_size) {
        return fail("Backup file cannot be restored: its pages are " + std::to_string(format.value().page_size) +
                    " bytes, the database's are " + std::to_string(live.page_size));
    }

    // The integrity check walks the whole database, so the cheap comparisons of format come before
    // it.
    auto integrity = integrity_check(source);
    if (!integrity) return fail("Backup file failed integrity check: " + integrity.error());
    if (integrity.value() != "ok") return fail("Backup file failed integrity check: " + integrity.value());

    auto names = table_names(source, "Backup file failed SELECT 1 check: ", "Backup file failed SELECT 1 check: ");
    if (!names) return std::move(names).take_error();
    const std::set<std::string> present(names.value().begin(), names.value().end());
    // Looks for absent tables only; a further ordinary table does not fail this step.
    for (std::string_view table : db::EXPORT_TABLES) {
        if (!present.contains(std::string(table))) {
            return fail("Backup file is not a Zelvora database: missing table '" + std::string(table) + "'");
        }
    }

    // Triggers and views run or read at our next write; a copy of ours has none.
    auto extras = db::query_int(source, "SELECT COUNT(*) FROM sqlite_master WHERE type IN ('trigger', 'view')");
    if (!extras) return fail("Backup file failed SELECT 1 check: " + extras.error());
    if (extras.value() > 0) return fail("Backup file is not a Zelvora database: it holds triggers or views");
    // A virtual table also has the type 'table', so the name test above does not tell it apart.
    // SQLite stores its statement beginning with CREATE VIRTUAL, which the pattern matches.
    auto virtual_tables =
        db::query_int(source, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND sql LIKE 'CREATE VIRTUAL%'");
    if (!virtual_tables) return fail("Backup file failed SELECT 1 check: " + virtual_tables.error());
    if (virtual_tables.value() > 0) return fail("Backup file is not a Zelvora database: it holds virtual tables");

    auto reference = reference_columns();
    if (!reference) return std::move(reference).take_error();
    // An older copy without the migrated columns passes here, because `wanted` leaves them out;
    // db::prepare_schema deals with them after the copy.
    for (const auto& [table, wanted] : reference.value()) {
        auto columns = db::table_columns(source, table);
        if (!columns) return fail("Backup file failed SELECT 1 check: " + columns.error());
        for (const std::string& column : wanted) {
            if (std::find(columns.value().begin(), columns.value().end(), column) == columns.value().end()) {
                return fail("Backup file is not a Zelvora database: table '" + table + "' has no column '" + column +
                            "'");
            }
        }
    }
    // Comes last, so that a missing table or column is reported by its name first.
    if (auto layout = check_copy_layout(source); !layout) {
        return fail("Backup file is not a Zelvora database: " + layout.error());
    }
    return {};
}

// The copy into the live database and the checks that it opens as at a start.
Result<void> copy_and_check(sqlite3* live, sqlite3* source) {
    // Exceptions are turned into an ordinary failure here, because the caller puts the safety copy
    // back only when a failure is returned; one that passed through would skip that step.
    try {
        if (auto copied = copy_pages_into(live, source); !copied) return copied;

        // Checked before the schema is prepared, so that nothing more is written into pages that
        // turn out damaged.
        auto integrity = integrity_check(live);
        if (!integrity) return fail("integrity_check query failed: " + integrity.error());
        if (integrity.value() != "ok") return fail("Post-restore integrity check FAILED: " + integrity.value());

        // The same set-up as a start (an older copy lacks columns added since):
        // what fails here would stop the next start.
        if (auto prepared = db::prepare_schema(live); !prepared) {
            return fail("The restored database cannot be opened (" + prepared.error() + ")");
        }
        return {};
    } catch (const std::exception& e) {
        return fail(std::string("Restore failed: ") + e.what());
    }
}

// Puts the safety copy back after a restore that failed once the live pages
// were touched; answers the note added to the failure's text.
std::string put_back_safety_copy(sqlite3* live, const fs::path& safety_copy) {
    // Answers a piece of text and no Result, since the restore has already failed and this only
    // completes its message. `problem` stays empty when the pages were copied and the check said
    // "ok". The caller must hold the database lock.
    std::string problem;
    try {
        auto source = ReadOnlyConnection::open(safety_copy);
        if (!source) {
            problem = source.error();
        } else if (auto copied = copy_pages_into(live, source.value().get()); !copied) {
            problem = copied.error();
        } else if (auto integrity = integrity_check(live); !integrity || integrity.value() != "ok") {
            problem = "integrity check: " + (integrity ? integrity.value() : integrity.error());
        }
    } catch (const std::exception& e) {
        problem = e.what();
    }
    if (problem.empty()) return "; the previous database was put back";
    db::logger()->error("Putting back {} after a failed restore failed: {}", safety_copy.string(), problem);
    return "; putting the previous database back failed (" + problem + "), it is kept at " + safety_copy.string();
}

}  // namespace

nlohmann::ordered_json BackupVerification::to_json() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["is_valid"] = is_valid;
    out["integrity_result"] = integrity_result;
    nlohmann::ordered_json counts = nlohmann::ordered_json::object();
    for (const auto& [name, count] : table_counts) counts[name] = count;
    out["table_counts"] = std::move(counts);
    return out;
}

// A damaged copy that can still be read is a successful answer with is_valid false and SQLite's
// findings as text; an error means the check itself could not be done. Validity rests on integrity
// alone. The tests of probe_backup for tables, columns and format are not made here, so
// restore_backup may still refuse a copy that verifies.
Result<BackupVerification> verify_backup(const fs::path& backup_dir, const std::string& backup_path) {
    try {
        const auto file = confined_backup_file(backup_dir, backup_path);
        // A path outside the folder gets the same answer as a missing file.
        if (!file) return fail("Backup file not found: " + backup_path);

        auto connection = ReadOnlyConnection::open(*file);
        if (!connection) return fail("Cannot open backup file: " + connection.error());
        // Without this a file of zero bytes would pass as a valid database with no tables.
        if (!has_database_header(*file)) return fail("PRAGMA integrity_check failed: file is not a database");
        sqlite3* db = connection.value().get();

        auto integrity = integrity_check(db);
        if (!integrity) return fail("PRAGMA integrity_check failed: " + integrity.error());

        BackupVerification verification;
        verification.integrity_result = integrity.value();
        verification.is_valid = verification.integrity_result == "ok";

        auto names = table_names(db, "Failed to list tables: ", "Failed to iterate table names: ");
        if (!names) return std::move(names).take_error();
        for (const std::string& name : names.value()) {
            // -1 stands for "not counted": the table's name holds other characters than letters,
            // digits and underscores, or the count failed. The table is listed either way, and
            // neither case fails the verification.
            std::int64_t count = -1;
            if (is_plain_table_name(name)) {
                auto counted = db::query_int(db, "SELECT COUNT(*) FROM " + db::quote_identifier(name));
                if (counted) {
                    count = counted.value();
                } else {
                    std::cerr << "Warning: could not count rows in '" << name << "': " << counted.error()
                              << std::endl;
                }
            }
            verification.table_counts.emplace_back(name, count);
        }
        return verification;
    } catch (const std::exception& e) {
        return fail(std::string("Backup verification failed: ") + e.what());
    }
}

Result<std::string> restore_backup(db::Database& db, const fs::path& backup_dir, const std::string& backup_path) {
    return detail::restore_backup_with_hook(db, backup_dir, backup_path, {});
}

Result<std::string> detail::restore_backup_with_hook(db::Database& db, const fs::path& backup_dir,
                                                     const std::string& backup_path,
                                                     const std::function<void()>& before_copy) {
    try {
        const auto file = confined_backup_file(backup_dir, backup_path);
        if (!file) return fail("Backup file not found: " + backup_path);

        // One connection serves as probe and as source, opened before the
        // safety copy: the rotation that follows it may move this very file.
        auto source = ReadOnlyConnection::open(*file);
        if (!source) return fail("Cannot open backup file as SQLite database: " + source.error());
        auto live_is = live_format(db);
        if (!live_is) return std::move(live_is).take_error();
        if (auto probed = probe_backup(source.value().get(), live_is.value()); !probed) {
            return std::move(probed).take_error();
        }

        // The safety copy bears the "auto_" name, so it is counted and rotated with the other
        // automatic copies, here down to 20 in all. never_collide lets a second restore within the
        // same second make its own copy. This call takes the database lock itself, so the guard
        // below is acquired after it.
        auto safety = create_auto_backup_tagged(db, backup_dir, kRestoreVersionTag, kRestoreSafetyKeep,
                                                /*never_collide=*/true);
        // Without a safety copy there is nothing to go back to, so the restore stops while the
        // live pages are untouched.
        if (!safety) return safety;
        const std::string& safety_path = safety.value();

        // Runs after the safety copy and before the lock is taken. restore_backup passes an empty
        // function, which tests false and is skipped.
        if (before_copy) before_copy();

        auto guard = db.lock();
        if (!guard) return fail("Failed to acquire db lock: " + guard.error());
        sqlite3* live = guard.value().handle();
        // Stands before the first change, so it takes effect for a restore that fails below as
        // well as for one that succeeds.
        guard.value().note_write();

        (void)db::execute_script(live, "PRAGMA wal_checkpoint(TRUNCATE);");

        // From here on the live pages may have changed: every failure puts the
        // safety copy back, and nothing escapes while the lock is held.
        if (auto done = copy_and_check(live, source.value().get()); !done) {
            // The lock is still held, so other users of it do not see the state between the failed
            // restore and the return of the old pages. The message gives the cause first, then how
            // the return went.
            return fail(done.error() + put_back_safety_copy(live, fs::path(safety_path)));
        }
        return "Database restored successfully from " + backup_path + ". Safety backup: " + safety_path;
    } catch (const std::exception& e) {
        return fail(std::string("Restore failed: ") + e.what());
    }
}

Result<std::string> compute_file_checksum(const std::string& file_path, const std::vector<fs::path>& allowed_dirs) {
    const auto file = confined_file(file_path, allowed_dirs);
    // Also the answer for a file that exists outside the allowed folders.
    if (!file) return fail("File not found: " + file_path);

    // Opened without blocking: opening a pipe with no writer would wait for ever.
    const int fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fail("Failed to open file " + file_path + ": " + os_error_text(errno));
    // Closes the descriptor on every way out below, the early failures included.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // Asks the open descriptor and not the path, so the type tested is that of the very file whose
    // bytes are read.
    if (::fstat(fd, &info) != 0) return fail("Failed to open file " + file_path + ": " + os_error_text(errno));
    // Opening a folder for reading succeeds, so the usual "is a directory" error is produced by
    // hand.
    if (S_ISDIR(info.st_mode)) return fail("Failed to open file " + file_path + ": " + os_error_text(EISDIR));
    // Turns away the pipes and devices that the non-blocking open lets through.
    if (!S_ISREG(info.st_mode)) return fail("Failed to open file " + file_path + ": not a regular file");

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        return fail("Failed to read file " + file_path + ": digest unavailable");
    }
    // A fixed buffer keeps memory use the same for any file size: 20,000 bytes typically arrive as
    // 8192, 8192 and 3616, and a read of 0 then ends the loop.
    std::array<unsigned char, 8192> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got == 0) break;
        if (got < 0) {
            // A signal interrupted the read before any data came, so repeating it loses nothing.
            if (errno == EINTR) continue;
            return fail("Failed to read file " + file_path + ": " + os_error_text(errno));
        }
        EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(got));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    // Set by the final call to 32 for SHA-256, which gives 64 hex digits. An empty file gets a
    // digest as well, that of no data.
    unsigned length = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &length);
    return lower_hex({digest, length});
}

}  // namespace zelvora::backup
