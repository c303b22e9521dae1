/*
 * Owns prepared SQLite statements and builds on them the ways SQL is run here: a counted change, a
 * whole script and a single integer. Control goes from prepare through bind, where parameters are
 * taken, to step. When a call fails, the engine's message is copied into the result at once,
 * because it belongs to the connection and a later call may replace it. A null statement is a
 * normal value: it stands for text with nothing to run.
 */
#include "db/statement.h"

#include <limits>

#include <sqlite3.h>

namespace zelvora::db {

// `at` must not be greater than sql.size(), because substr throws beyond it; exactly at the end
// the piece is empty and the answer is false. For "-- a", a newline and "SELECT", with `at` 0, the
// newline is at 4 and `at` becomes 5.
bool skip_sql_comment(std::string_view sql, std::size_t& at) {
    if (sql.substr(at, 2) == "--") {
        const std::size_t end = sql.find('\n', at);
        at = end == std::string_view::npos ? sql.size() : end + 1;
        return true;
    }
    if (sql.substr(at, 2) == "/*") {
        const std::size_t end = sql.find("*/", at + 2);
        at = end == std::string_view::npos ? sql.size() : end + 2;
        return true;
    }
    return false;
}

std::string wrong_parameter_count_text(std::size_t got, int needed) {
    return "Wrong number of parameters passed to query. Got " + std::to_string(got) + ", needed " +
           std::to_string(needed);
}

std::string last_error(sqlite3* db) {
    const char* message = sqlite3_errmsg(db);
    return message ? message : "unknown error";
}

Statement& Statement::operator=(Statement&& other) noexcept {
    // Without this check a self-move would finalize the statement and leave a null handle.
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Result<Statement> Statement::prepare(sqlite3* db, std::string_view sql) {
    // SQLite takes the length as an int and reads a negative one as "up to the first zero byte",
    // so a size that does not fit is refused before the cast.
    if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return fail("string or blob too big");
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return fail(last_error(db));
    }
    return Statement(stmt);
}

// The case numbers are the positions of the alternatives in SqlValue, so the two must change
// together. SQLITE_TRANSIENT makes SQLite copy text and blob bytes during the call; the value need
// not live until the step.
int bind_value(sqlite3_stmt* stmt, int index, const SqlValue& value) {
    switch (value.index()) {
    case 0: return sqlite3_bind_null(stmt, index);
    case 1: return sqlite3_bind_int64(stmt, index, std::get<1>(value));
    case 2: return sqlite3_bind_double(stmt, index, std::get<2>(value));
    case 3: {
        const auto& text = std::get<3>(value);
        return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    default: {
        const auto& blob = std::get<4>(value);
        return sqlite3_bind_blob64(stmt, index, blob.data(), blob.size(), SQLITE_TRANSIENT);
    }
    }
}

Result<void> Statement::bind(const std::vector<SqlValue>& values) {
    const int needed = stmt_ ? sqlite3_bind_parameter_count(stmt_) : 0;
    // Too many values are reported as one more than needed, whatever the real count: five values
    // for two placeholders give "Got 3, needed 2". Too few are reported with their real count.
    if (values.size() > static_cast<std::size_t>(needed)) return fail(wrong_parameter_count_text(needed + 1, needed));
    if (values.size() < static_cast<std::size_t>(needed)) return fail(wrong_parameter_count_text(values.size(), needed));
    for (int i = 0; i < needed; ++i) {
        if (bind_value(stmt_, i + 1, values[static_cast<std::size_t>(i)]) != SQLITE_OK)
            return fail(last_error(sqlite3_db_handle(stmt_)));
    }
    return {};
}

int Statement::step() { return sqlite3_step(stmt_); }

Result<std::int64_t> execute(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params) {
    auto prepared = Statement::prepare(db, sql);
    if (!prepared) return std::move(prepared).take_error();
    Statement& stmt = prepared.value();
    // Answered before bind, so parameters passed along with empty text are not checked here;
    // query_int binds first and does refuse them.
    if (stmt.empty()) return std::int64_t{0};  // only white space or comments
    if (auto bound = stmt.bind(params); !bound) return std::move(bound).take_error();
    // Refused before stepping: stepping would already have applied the change.
    if (sqlite3_column_count(stmt.get()) > 0) return fail(std::string(EXECUTE_RETURNED_RESULTS));
    int rc = stmt.step();
    if (rc == SQLITE_ROW) return fail(std::string(EXECUTE_RETURNED_RESULTS));
    if (rc != SQLITE_DONE) return fail(last_error(db));
    return static_cast<std::int64_t>(sqlite3_changes64(db));
}

// Opens no transaction of its own: unless the script does, statements before the failing one keep
// their effect.
Result<void> execute_script(sqlite3* db, std::string_view sql) {
    while (true) {
        if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return fail("string or blob too big");
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
        // Takes ownership before rc is looked at, so each return and each turn of the loop
        // finalizes the statement.
        Statement stmt(raw);
        if (rc != SQLITE_OK) return fail(last_error(db));
        if (raw == nullptr) return {};  // only white space or comments left
        while ((rc = stmt.step()) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) return fail(last_error(db));
        // `tail` points into the same buffer, just past the statement that ran. The next one is
        // prepared only after this one has finished, so it can use a table created here.
        sql.remove_prefix(static_cast<std::size_t>(tail - sql.data()));
    }
}

Result<std::int64_t> query_int(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params) {
    auto prepared = Statement::prepare(db, sql);
    if (!prepared) return std::move(prepared).take_error();
    Statement& stmt = prepared.value();
    if (auto bound = stmt.bind(params); !bound) return std::move(bound).take_error();
    if (stmt.empty()) return fail("Query returned no rows");
    int rc = stmt.step();
    // Reads the first column of the first row and ignores further rows. A NULL comes back as 0,
    // for example from SELECT MAX(x) over an empty table.
    if (rc == SQLITE_ROW) return static_cast<std::int64_t>(sqlite3_column_int64(stmt.get(), 0));
    if (rc == SQLITE_DONE) return fail("Query returned no rows");
    return fail(last_error(db));
}

}  // namespace zelvora::db
