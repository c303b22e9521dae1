/*
 * Turns JSON records into rows of a table whose columns are known only at run time. The keys of
 * all records are merged into one sorted column list, which can be checked against the table's
 * real columns and then shapes a single INSERT. That statement is prepared once and run for each
 * record, with the record's members matched to the parameters by position. The sorted order is
 * what ties these steps together. A transaction scope lets a group of inserts stand or fall as
 * one.
 */
#include "db/record_insert.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include <sqlite3.h>

#include "db/json_values.h"
#include "db/statement.h"

namespace zelvora::db {

// Doubles inner quotes, so a"b becomes "a""b" and any name stays a single identifier.
std::string quote_identifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    out += '"';
    return out;
}

// A table that does not exist gives an empty list, not an error, because table_info then returns
// no rows.
Result<std::vector<std::string>> table_columns(sqlite3* db, std::string_view table) {
    auto stmt = Statement::prepare(db, "PRAGMA table_info(" + quote_identifier(table) + ")");
    if (!stmt) return std::move(stmt).take_error();
    std::vector<std::string> names;
    int rc;
    while ((rc = stmt.value().step()) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(stmt.value().get(), 1);
        if (name) names.emplace_back(reinterpret_cast<const char*>(name));
    }
    if (rc != SQLITE_DONE) return fail(last_error(db));
    return names;
}

// The set yields each key once in ascending byte order, the order insert_record depends on.
// Entries that are not objects add nothing.
std::vector<std::string> union_of_keys(const nlohmann::json& records) {
    std::set<std::string> keys;
    const nlohmann::json* previous = nullptr;
    for (const auto& record : records) {
        if (!record.is_object()) continue;
        // Records of one table mostly share their members: skip repeats cheaply.
        if (previous && previous->size() == record.size() &&
            std::equal(previous->items().begin(), previous->items().end(), record.items().begin(),
                       [](const auto& a, const auto& b) { return a.key() == b.key(); })) {
            continue;
        }
        for (const auto& member : record.items()) keys.insert(member.key());
        previous = &record;
    }
    return {keys.begin(), keys.end()};
}

// Parameter numbers start at 1 and follow the column order: columns a and b give ("a", "b") VALUES
// (?1, ?2).
std::string insert_statement(std::string_view verb, std::string_view table, const std::vector<std::string>& columns) {
    std::string names;
    std::string params;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            names += ", ";
            params += ", ";
        }
        names += quote_identifier(columns[i]);
        params += "?" + std::to_string(i + 1);
    }
    std::string sql(verb);
    sql += " " + quote_identifier(table) + " (" + names + ") VALUES (" + params + ")";
    return sql;
}

// The comparison is exact, so a name differing only in case counts as unknown.
std::optional<std::string> first_unknown_column(const std::vector<std::string>& wanted,
                                                const std::vector<std::string>& existing) {
    for (const std::string& name : wanted) {
        if (std::find(existing.begin(), existing.end(), name) == existing.end()) return name;
    }
    return std::nullopt;
}

std::string unknown_column_text(std::string_view table, std::string_view column) {
    return "table " + std::string(table) + " has no column named " + std::string(column);
}

// Needs columns in ascending byte order and a statement built from that same list. Members without
// a matching column are passed over without an error.
Result<void> insert_record(sqlite3* db, sqlite3_stmt* stmt, const nlohmann::json& record,
                           const std::vector<std::string>& columns) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);  // members the record lacks stay NULL
    // Members and columns are both in ascending byte order: walk them together.
    auto member = record.begin();
    // With columns a, b, c and a record holding a and c, ?1 and ?3 are bound and ?2 stays NULL.
    for (std::size_t i = 0; i < columns.size() && member != record.end(); ++i) {
        while (member != record.end() && member.key() < columns[i]) ++member;
        if (member == record.end() || member.key() != columns[i]) continue;
        const int index = static_cast<int>(i + 1);
        int rc;
        if (member->is_string()) {
            // The record outlives the step: bind its text without a copy.
            const auto& text = member->get_ref<const std::string&>();
            rc = sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        } else if (member->is_number_unsigned() &&
                   member->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            // Beyond a 64-bit signed integer: kept as its digits rather than
            // rounded to a floating-point value.
            const std::string digits = std::to_string(member->get<std::uint64_t>());
            // The digits die with this block, before the step, so SQLite must take its own copy.
            rc = sqlite3_bind_text64(stmt, index, digits.data(), digits.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            rc = bind_value(stmt, index, json_to_sql(*member));
        }
        if (rc != SQLITE_OK) return fail(last_error(db));
        ++member;
    }
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) {
        std::string message = last_error(db);
        // The message is taken first, since resetting may replace it on the connection.
        sqlite3_reset(stmt);
        return fail(std::move(message));
    }
    return {};
}

// The scope counts as open only once BEGIN succeeded, so a failed begin leaves nothing to roll
// back.
Result<void> TransactionScope::begin() {
    if (auto begun = execute_script(db_, "BEGIN DEFERRED"); !begun) return begun;
    open_ = true;
    return {};
}

Result<void> TransactionScope::commit() {
    auto committed = execute_script(db_, "COMMIT");
    if (!committed) return committed;  // still open: the destructor rolls back
    open_ = false;
    return {};
}

// Clearing the flag first makes a second call do nothing.
void TransactionScope::rollback() {
    if (!open_) return;
    open_ = false;
    (void)execute_script(db_, "ROLLBACK");
}

}  // namespace zelvora::db
