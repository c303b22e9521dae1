/*
 * Opens a database file read-only through a move-only handle owner and runs the engine's integrity
 * check on a connection.
 */
#include "backup/sqlite_file.h"

#include <sqlite3.h>

#include "db/statement.h"

namespace zelvora::backup {

ReadOnlyConnection::~ReadOnlyConnection() {
    if (handle_) sqlite3_close_v2(handle_);
}

Result<ReadOnlyConnection> ReadOnlyConnection::open(const std::filesystem::path& path) {
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        // SQLite usually hands back a handle even when opening fails, so it must be closed, after
        // the message it owns is copied.
        sqlite3_close_v2(handle);
        return fail(std::move(message));
    }
    sqlite3_busy_timeout(handle, 5000);
    return ReadOnlyConnection(handle);
}

Result<std::string> integrity_check(sqlite3* db) {
    auto stmt = db::Statement::prepare(db, "PRAGMA integrity_check");
    if (!stmt) return std::move(stmt).take_error();
    const int rc = stmt.value().step();
    if (rc != SQLITE_ROW) return fail(db::last_error(db));
    const unsigned char* text = sqlite3_column_text(stmt.value().get(), 0);
    // A sound database answers the single row "ok"; a damaged one, its first problem.
    return std::string(text ? reinterpret_cast<const char*>(text) : "");
}

}  // namespace zelvora::backup
