/*
 * Gives tests two ways into a database file: the application's `db::Database`, opened through
 * `db::init_db` and used under its lock, and a bare SQLite connection that goes around both. The
 * query and insert helpers that accept a `db::Database` take the lock themselves, for one call at
 * a time. Failures surface differently: opening throws, `exec` raises a gtest assertion, and the
 * readers answer a marker value.
 */
#pragma once
// Shared by the backup and data-transfer suites: real database files and
// small queries against them, beside common/tests/test_files.h.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sqlite3.h>

#include "common/tests/test_files.h"
#include "db/database.h"
#include "db/statement.h"

namespace zelvora::testing_support {

// SHA-256 of the bytes in one call, as lower-case hexadecimal.
inline std::string sha256_at_once(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string hex;
    char two[3];
    for (unsigned char b : digest) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

// The final 0 of `setenv` keeps a PIN that the environment already holds. Failure throws because
// gtest's ASSERT macros need a function returning void.
inline std::unique_ptr<db::Database> open_database(const fs::path& file) {
    ::setenv("ZELVORA_FIRST_OWNER_PIN", "4321", 0);
    auto opened = db::init_db(file);
    if (!opened) throw std::runtime_error("init_db failed: " + opened.error());
    return std::move(opened).value();
}

// A failed ASSERT ends only this helper; the calling test carries on.
inline void exec(db::Database& database, const std::string& sql) {
    auto guard = database.lock();
    ASSERT_TRUE(guard.ok()) << guard.error();
    auto done = db::execute_script(guard.value().handle(), sql);
    ASSERT_TRUE(done.ok()) << done.error() << " | " << sql;
}

// -1 keeps a failed query apart from an empty table.
inline std::int64_t count_rows(db::Database& database, const std::string& table) {
    auto guard = database.lock();
    auto counted = db::query_int(guard.value().handle(), "SELECT COUNT(*) FROM \"" + table + "\"");
    return counted ? counted.value() : -1;
}

// Every value of one column of one table, as text, in rowid order.
inline std::vector<std::string> column_texts(sqlite3* handle, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    // One marker row, so that a failed prepare does not look like an empty result.
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return {"<prepare failed>"};
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // Only column 0 is read, and the query itself decides the order. NULL arrives as a null
        // pointer.
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        out.emplace_back(text ? reinterpret_cast<const char*>(text) : "<null>");
    }
    sqlite3_finalize(stmt);
    return out;
}

inline std::vector<std::string> column_texts(db::Database& database, const std::string& sql) {
    auto guard = database.lock();
    return column_texts(guard.value().handle(), sql);
}

// Opens any database file on a connection of its own.
struct RawConnection {
    sqlite3* handle = nullptr;
    // The default flags create a missing file, so a wrong path yields an empty database.
    explicit RawConnection(const fs::path& file, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        sqlite3_open_v2(file.c_str(), &handle, flags, nullptr);
    }
    ~RawConnection() { sqlite3_close_v2(handle); }
    void exec(const std::string& sql) const {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "") << " | " << sql;
    }
};

// `first` 1000 and `count` 6000 give ids cust-1000 to cust-6999, the first with mobile
// +963900001000. The seed row is inserted before the limit is tested, so `count` must be at least
// 1. `name_prefix` lands inside an SQL literal and must hold no single quote.
inline void insert_customers(db::Database& database, int first, int count, const std::string& name_prefix) {
    exec(database,
         "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(first + count - 1) +
             ") INSERT INTO customers (id, customerCode, name, mobile, createdAt, updatedAt) "
             "SELECT 'cust-' || i, 'C' || i, '" + name_prefix + "' || i, '+9639' || printf('%08d', i), "
             "'2026-01-01T00:00:00+00:00', '2026-01-01T00:00:00+00:00' FROM n;");
}

}  // namespace zelvora::testing_support
