#pragma once
// Small RAII helpers over SQLite statements. Every error they answer is the
// engine's own message for the connection (sqlite3_errmsg), or the binding
// layer's parameter-count text.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zelvora::db {

using SqlBlob = std::vector<std::uint8_t>;
// One SQL value: NULL, INTEGER, REAL, TEXT or BLOB.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string, SqlBlob>;

// When a "--" line comment or a "/* */" block comment starts at `at`, moves
// `at` past it (to the end of `sql` when it is not closed) and answers true.
bool skip_sql_comment(std::string_view sql, std::size_t& at);

// Text of the binding layer when the parameter list does not match the placeholders.
std::string wrong_parameter_count_text(std::size_t got, int needed);

// Text when a statement that yields rows is run as a change.
inline constexpr std::string_view EXECUTE_RETURNED_RESULTS =
    "Execute returned results - did you mean to call query?";

// The engine's current error message for `db`.
std::string last_error(sqlite3* db);

class Statement {
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Prepares the first statement of `sql` (the rest is ignored). Empty or
    // comment-only text gives an empty Statement (get() == nullptr).
    static Result<Statement> prepare(sqlite3* db, std::string_view sql);

    sqlite3_stmt* get() const { return stmt_; }
    bool empty() const { return stmt_ == nullptr; }

    // Binds the values in order; a count that differs from the placeholders
    // answers wrong_parameter_count_text, a refused value the engine's text.
    Result<void> bind(const std::vector<SqlValue>& values);

    // One sqlite3_step: SQLITE_ROW, SQLITE_DONE or an error code.
    int step();

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Binds one value at 1-based `index`; answers the sqlite3_bind_* code.
int bind_value(sqlite3_stmt* stmt, int index, const SqlValue& value);

// Prepares, binds and steps the first statement of `sql` to completion; a
// statement that yields rows is refused before it runs. Answers the change count.
Result<std::int64_t> execute(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params = {});

// Runs every statement of `sql` in turn (result rows are read and dropped);
// stops at the first failure with the engine's text.
Result<void> execute_script(sqlite3* db, std::string_view sql);

// Runs a single-value query (for example SELECT COUNT(*)) and answers its integer.
Result<std::int64_t> query_int(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params = {});

}  // namespace zelvora::db
