#pragma once
// The one connection to the application database, behind one mutex.
//
// Everything that touches the live database goes through Database::lock().
// A failure that unwinds out of a held Guard (an exception escaping while the
// lock is held) after something may have been written (a transaction is open,
// rows changed, or the holder called note_write()) poisons the mutex for the
// rest of the process: later lock() calls answer POISONED_LOCK_ERROR without
// touching the database. A failure that wrote nothing leaves the lock usable.
//
// Related headers: db/statement.h (prepare/bind/step helpers), db/json_values.h
// (json_to_sql, row_to_json), db/sql_bridge.h (db_select & co.), db/settings.h,
// db/db_error.h, db/recovery.h (hash_pin, reset_owner_pin), db/device_code.h.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <spdlog/logger.h>

#include "common/result.h"

struct sqlite3;

namespace zelvora::db {

// File name of the database inside the data folder.
inline constexpr std::string_view DB_FILE_NAME = "zelvora.sqlite";

// Text of a poisoned lock (backup code wraps it in "Failed to acquire db lock: {e}").
inline constexpr std::string_view POISONED_LOCK_ERROR = "poisoned lock: another task failed inside";

// Milliseconds a statement waits for a lock held by another connection.
inline constexpr int BUSY_TIMEOUT_MS = 5000;

// Milliseconds one statement from the page may run before it is stopped: far
// above the page's slowest real statement over a large file (a whole read of
// 50,000 obligations, 0.1 to 0.2 s; bench/page_statement_bench.sh), so a slow
// machine or years of data never meet it.
inline constexpr int PAGE_STATEMENT_DEADLINE_MS = 10000;

// The 20 application tables in export order; also the whitelist of db_count.
inline constexpr std::array<std::string_view, 20> EXPORT_TABLES = {
    "customers",          "serviceCategories",     "serviceDefinitions",  "customerServices",
    "serviceCycles",      "tasks",                 "currencies",          "financialObligations",
    "paymentsReceived",   "paymentAllocations",    "companyPayables",     "paymentsMade",
    "notificationRules",  "notificationInstances", "messageTemplates",    "communicationLogs",
    "auditLogs",          "exchangeRateHistory",   "users",               "application_settings",
};

// True when `name` is one of EXPORT_TABLES, compared byte for byte.
bool is_export_table(std::string_view name);

// The database module's logger ("zelvora_lib::db"); it has no sink unless one is added.
std::shared_ptr<spdlog::logger> logger();

class Database {
public:
    // Exclusive use of the connection while alive. Destroyed by an escaping
    // exception, it poisons the mutex.
    class Guard {
    public:
        Guard(Guard&& other) noexcept;
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard();

        // The raw connection; valid only while this guard lives.
        sqlite3* handle() const;

        // Declares that what follows writes in ways SQLite does not count as
        // changed rows (whole pages, schema), so a failure from here poisons.
        void note_write() { writing_ = true; }

    private:
        friend class Database;
        Guard(Database& owner, std::unique_lock<std::mutex> lock);

        Database* owner_;
        int uncaught_at_entry_;
        std::int64_t changes_at_entry_;
        bool writing_ = false;
        std::unique_lock<std::mutex> lock_;
    };

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Takes the mutex (waiting for it; not re-entrant: never call it while holding
    // a Guard on the same thread); a poisoned mutex answers POISONED_LOCK_ERROR.
    Result<Guard> lock();

    // True once a failure escaped while the lock was held.
    bool poisoned() const { return poisoned_.load(); }

    // The path init_db opened.
    const std::filesystem::path& path() const { return path_; }

    // How long one statement from the page may run; tests and fuzzing shorten it.
    std::chrono::milliseconds page_deadline() const { return std::chrono::milliseconds(page_deadline_ms_.load()); }
    void set_page_deadline(std::chrono::milliseconds deadline) { page_deadline_ms_.store(deadline.count()); }

private:
    friend Result<std::unique_ptr<Database>> init_db(const std::filesystem::path& db_path);
    Database(sqlite3* handle, std::filesystem::path path);

    sqlite3* handle_;
    std::filesystem::path path_;
    std::mutex mutex_;
    std::atomic<bool> poisoned_{false};
    std::atomic<std::int64_t> page_deadline_ms_{PAGE_STATEMENT_DEADLINE_MS};
};

// Opens (creating when missing) and prepares the database: WAL journal, foreign
// keys, 21 tables, 32 indexes, column migrations, PIN-hash migration, schema
// version row and seed rows. Answers the open connection or the failing step's text.
Result<std::unique_ptr<Database>> init_db(const std::filesystem::path& db_path);

// The part of init_db that brings an open connection to the current layout:
// tables, indexes, column and PIN-hash migrations, schema version, seed rows.
// A restore runs it too, so a restored file is known to open at the next start.
Result<void> prepare_schema(sqlite3* handle);

// Test hook: lets an exception escape from inside a held guard, poisoning `db`.
void poison_for_tests(Database& db);

}  // namespace zelvora::db
