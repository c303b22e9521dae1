#pragma once
// Writing JSON records into a table whose column names come from the records
// themselves (backup documents, the demonstration scenario). Names reach SQL
// only after they are found among the table's columns, and always quoted.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zelvora::db {

// The identifier in double quotes, embedded quotes doubled.
std::string quote_identifier(std::string_view name);

// The table's column names; empty when the table does not exist.
Result<std::vector<std::string>> table_columns(sqlite3* db, std::string_view table);

// Every member name of every object element, in ascending byte order.
std::vector<std::string> union_of_keys(const nlohmann::json& records);

// `verb` "table" (cols) VALUES (?1, ...), e.g. verb "INSERT INTO".
std::string insert_statement(std::string_view verb, std::string_view table,
                             const std::vector<std::string>& columns);

// The first of `wanted` that is not among `existing`.
std::optional<std::string> first_unknown_column(const std::vector<std::string>& wanted,
                                                const std::vector<std::string>& existing);

// The engine's own wording for an unknown column.
std::string unknown_column_text(std::string_view table, std::string_view column);

// Binds the record's members in column order (NULL when absent) and runs the
// statement once; the error is the engine's text.
Result<void> insert_record(sqlite3* db, sqlite3_stmt* stmt, const nlohmann::json& record,
                           const std::vector<std::string>& columns);

// Rolls an open transaction back unless committed; keeps every failure path
// (an exception included) from leaving half a change behind.
class TransactionScope {
public:
    explicit TransactionScope(sqlite3* db) : db_(db) {}
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;
    ~TransactionScope() { rollback(); }

    // Runs "BEGIN DEFERRED".
    Result<void> begin();
    Result<void> commit();
    void rollback();

private:
    sqlite3* db_;
    bool open_ = false;
};

}  // namespace zelvora::db
