/*
 * Reads and writes single rows of application_settings through prepared statements, with key and
 * value bound as parameters. A failed read looks the same as an absent setting, whereas a failed
 * write reports its error.
 */
#include "db/settings.h"

#include <sqlite3.h>

#include "db/statement.h"

namespace zelvora::db {

std::optional<std::string> get_setting(sqlite3* db, std::string_view key) {
    auto prepared = Statement::prepare(db, "SELECT value FROM application_settings WHERE key = ?1");
    if (!prepared) return std::nullopt;
    Statement& stmt = prepared.value();
    if (!stmt.bind({std::string(key)})) return std::nullopt;
    if (stmt.step() != SQLITE_ROW) return std::nullopt;
    // Only a TEXT value counts; a number stored through the bridge reads as absent.
    if (sqlite3_column_type(stmt.get(), 0) != SQLITE_TEXT) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    if (!text) return std::nullopt;
    // The text is copied because SQLite's pointer dies with the statement. Taking the length from
    // sqlite3_column_bytes keeps any NUL bytes inside the value.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), 0)));
}

Result<void> set_setting(sqlite3* db, std::string_view key, std::string_view value) {
    auto written = execute(db,
                           "INSERT OR REPLACE INTO application_settings (key, value, updated_at) "
                           "VALUES (?1, ?2, datetime('now'))",
                           {std::string(key), std::string(value)});
    if (!written) return std::move(written).take_error();
    return {};
}

}  // namespace zelvora::db
