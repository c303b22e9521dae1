/*
 * Opens the SQLite database, prepares its schema and hands out the connection under a mutex.
 * init_db sets up the connection before any other code can reach it; after that, lock returns a
 * Guard that holds the mutex for as long as it lives. If an exception unwinds past a Guard after a
 * possible write, its destructor poisons the Database and each later lock fails.
 */
#include "db/database.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include "db/schema.h"
#include "db/statement.h"

namespace zelvora::db {

bool is_export_table(std::string_view name) {
    return std::find(EXPORT_TABLES.begin(), EXPORT_TABLES.end(), name) != EXPORT_TABLES.end();
}

std::shared_ptr<spdlog::logger> logger() {
    static const std::shared_ptr<spdlog::logger> instance = [] {
        constexpr const char* name = "zelvora_lib::db";
        if (auto existing = spdlog::get(name)) return existing;
        auto created = std::make_shared<spdlog::logger>(name);  // no sink: writes nowhere by default
        created->set_level(spdlog::level::info);
        try {
            // Registration throws when the name is already taken, which can happen if another
            // thread registers it after the lookup above; its logger is then used.
            spdlog::register_logger(created);
        } catch (const spdlog::spdlog_ex&) {
            if (auto existing = spdlog::get(name)) return existing;
        }
        return created;
    }();
    return instance;
}

// The lock must already be held, since the change count is read from the shared connection.
Database::Guard::Guard(Database& owner, std::unique_lock<std::mutex> lock)
    : owner_(&owner),
      uncaught_at_entry_(std::uncaught_exceptions()),
      changes_at_entry_(sqlite3_total_changes64(owner.handle_)),
      lock_(std::move(lock)) {}

Database::Guard::Guard(Guard&& other) noexcept
    : owner_(other.owner_),
      uncaught_at_entry_(other.uncaught_at_entry_),
      changes_at_entry_(other.changes_at_entry_),
      writing_(other.writing_),
      lock_(std::move(other.lock_)) {
    // A null owner makes the moved-from guard's destructor do nothing; otherwise one lock would be
    // judged twice.
    other.owner_ = nullptr;
}

Database::Guard::~Guard() {
    // Comparing with the count at entry matters for a guard taken while another exception is
    // already unwinding: it starts at 1 and reacts only to a second one.
    if (!owner_ || std::uncaught_exceptions() <= uncaught_at_entry_) return;
    // Unwinding past a held lock after a write began means the connection may
    // be mid-change: nobody may use it again in this process. A failure that
    // wrote nothing (a read running out of memory) leaves it as it was.
    sqlite3* handle = owner_->handle_;
    // Any one of three signs is enough: a write noted in advance, a transaction still open, or a
    // row count that has moved since entry.
    const bool may_have_written = writing_ || !sqlite3_get_autocommit(handle) ||
                                  sqlite3_total_changes64(handle) != changes_at_entry_;
    // lock_ is released only after this body, so the next thread to get the mutex sees the flag.
    if (may_have_written) owner_->poisoned_.store(true);
}

sqlite3* Database::Guard::handle() const { return owner_->handle_; }

Database::Database(sqlite3* handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}

Database::~Database() { sqlite3_close_v2(handle_); }

Result<Database::Guard> Database::lock() {
    std::unique_lock<std::mutex> held(mutex_);
    // Read after the mutex is obtained, so a thread that was waiting during a failure is refused
    // too.
    if (poisoned_.load()) return fail(std::string(POISONED_LOCK_ERROR));
    return Guard(*this, std::move(held));
}

void poison_for_tests(Database& db) {
    try {
        auto guard = db.lock();
        if (guard) guard.value().note_write();
        // Thrown while guard is in scope, so its destructor runs during unwinding, as in a real
        // failure.
        throw std::runtime_error("failure inside the lock");
    } catch (const std::runtime_error&) {
    }
}

namespace {

// Closes the connection unless it is handed over.
struct ConnectionCloser {
    sqlite3* handle;
    ~ConnectionCloser() {
        if (handle) sqlite3_close_v2(handle);
    }
};

std::string open_error_text(sqlite3* handle, int rc, const std::string& path) {
    // Without a handle there is no connection to ask, so the text comes from the result code
    // alone.
    std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    int code = handle ? sqlite3_extended_errcode(handle) : rc;
    // The low byte of an extended code is the primary code: 526 & 0xff is 14, SQLITE_CANTOPEN.
    if ((code & 0xff) == SQLITE_CANTOPEN) message += ": " + path;
    return message;
}

}  // namespace

// The steps run in order and the first failure ends them, so the schema version is dealt with only
// after both migrations have succeeded.
Result<void> prepare_schema(sqlite3* raw) {
    if (auto r = execute_script(raw, schema_tables_sql()); !r) return fail("Failed to create schema: " + r.error());
    if (auto r = execute_script(raw, schema_indexes_sql()); !r)
        return fail("Failed to create indexes: " + r.error());

    if (auto r = run_column_migrations(raw); !r) return std::move(r).take_error();
    if (auto r = run_pin_hash_migration(raw); !r) return std::move(r).take_error();
    if (auto r = ensure_schema_version(raw); !r) return std::move(r).take_error();
    insert_seed_rows(raw);
    return {};
}

Result<std::unique_ptr<Database>> init_db(const std::filesystem::path& db_path) {
    const std::string path_text = db_path.string();
    sqlite3* raw = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so threads must go through
    // Database::lock. With the URI flag, a path starting with "file:" is read as a URI.
    int rc = sqlite3_open_v2(path_text.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    // Made before the result is checked, because a failed open usually still returns a handle that
    // has to be closed.
    ConnectionCloser closer{raw};
    if (rc != SQLITE_OK) return fail("Failed to open database: " + open_error_text(raw, rc, path_text));
    sqlite3_extended_result_codes(raw, 1);
    // Set ahead of the first statement, so that the journal mode change and the schema work can
    // already wait for another connection's lock.
    sqlite3_busy_timeout(raw, BUSY_TIMEOUT_MS);
    // No statement of ours, nor any the page sends, may corrupt the file itself
    // (writable_schema and the like).
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);

    if (auto r = execute_script(raw, "PRAGMA journal_mode = WAL;"); !r)
        return fail("Failed to set WAL mode: " + r.error());
    // SQLite keeps this setting per connection, not in the file, so it is needed at each open.
    if (auto r = execute_script(raw, "PRAGMA foreign_keys = ON;"); !r)
        return fail("Failed to enable foreign keys: " + r.error());
    if (auto r = prepare_schema(raw); !r) return std::move(r).take_error();

    logger()->info("Database initialized at: {}", path_text);
    // From here the Database closes the connection; leaving the handle set would close it a second
    // time.
    closer.handle = nullptr;
    return std::unique_ptr<Database>(new Database(raw, db_path));
}

}  // namespace zelvora::db
