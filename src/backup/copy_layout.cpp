#include "backup/copy_layout.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <sqlite3.h>

#include "db/database.h"
#include "db/schema.h"
#include "db/statement.h"

namespace zelvora::backup {
namespace {

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool is_identifier_char(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// A quoted run starting at `at` (the opening quote), with a doubled closing
// quote standing for itself; `at` ends after the closing quote.
std::string quoted(std::string_view sql, std::size_t& at, char close) {
    std::string body;
    ++at;
    while (at < sql.size()) {
        const char c = sql[at++];
        if (c == close) {
            if (close != ']' && at < sql.size() && sql[at] == close) {
                body += close;
                ++at;
                continue;
            }
            break;
        }
        body += c;
    }
    return body;
}

// The tokens of an SQL text with spacing and comments dropped, keywords and
// identifiers in lower case without their quotes, so two texts that SQLite
// reads the same way compare equal.
std::vector<std::string> sql_tokens(std::string_view sql) {
    std::vector<std::string> tokens;
    std::size_t at = 0;
    while (at < sql.size()) {
        const unsigned char c = static_cast<unsigned char>(sql[at]);
        if (std::isspace(c)) {
            ++at;
        } else if (db::skip_sql_comment(sql, at)) {
            // a comment reads as nothing
        } else if (c == '"' || c == '`' || c == '[') {
            tokens.push_back("i:" + lower_ascii(quoted(sql, at, c == '[' ? ']' : static_cast<char>(c))));
        } else if (c == '\'') {
            tokens.push_back("s:" + quoted(sql, at, '\''));
        } else if (std::isdigit(c) || (c == '.' && at + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[at + 1])))) {
            const std::size_t start = at;
            while (at < sql.size()) {
                const unsigned char d = static_cast<unsigned char>(sql[at]);
                const bool sign_of_exponent =
                    (d == '+' || d == '-') && (sql[at - 1] == 'e' || sql[at - 1] == 'E') && sql.substr(start, 2) != "0x";
                if (!std::isalnum(d) && d != '.' && d != '_' && !sign_of_exponent) break;
                ++at;
            }
            tokens.push_back("n:" + lower_ascii(sql.substr(start, at - start)));
        } else if (is_identifier_char(c)) {
            const std::size_t start = at;
            while (at < sql.size() && is_identifier_char(static_cast<unsigned char>(sql[at]))) ++at;
            tokens.push_back("i:" + lower_ascii(sql.substr(start, at - start)));
        } else {
            static constexpr std::string_view kPairs[] = {"||", "<=", ">=", "<>", "!=", "==", "<<", ">>", "->"};
            std::size_t length = 1;
            for (std::string_view pair : kPairs) {
                if (sql.substr(at, 2) == pair) length = pair.size();
            }
            if (sql.substr(at, 3) == "->>") length = 3;
            tokens.emplace_back(sql.substr(at, length));
            at += length;
        }
    }
    return tokens;
}

struct Row {
    std::string type;
    std::string name;
    std::string table;
    std::string sql;
};

Result<std::vector<Row>> schema_rows(sqlite3* db) {
    auto stmt = db::Statement::prepare(
        db, "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('table', 'index') AND sql IS NOT NULL");
    if (!stmt) return std::move(stmt).take_error();
    std::vector<Row> rows;
    auto text = [&](int column) {
        const unsigned char* value = sqlite3_column_text(stmt.value().get(), column);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    int rc;
    while ((rc = stmt.value().step()) == SQLITE_ROW) rows.push_back({text(0), text(1), text(2), text(3)});
    if (rc != SQLITE_DONE) return fail(db::last_error(db));
    return rows;
}

// Today's layout: the creation text and the migrations run on an empty database.
Result<std::vector<Row>> reference_rows() {
    auto scratch = scratch_with_tables();
    if (!scratch) return std::move(scratch).take_error();
    sqlite3* raw = scratch.value().get();
    if (auto made = db::execute_script(raw, db::schema_indexes_sql()); !made) return std::move(made).take_error();
    if (auto migrated = db::run_column_migrations(raw); !migrated) return std::move(migrated).take_error();
    return schema_rows(raw);
}

using Tokens = std::vector<std::string>;

// A table's creation text taken apart: what comes before and after the
// parenthesised list, each column's definition by name, and the table
// constraints. Column order is left out: the migrations append their columns,
// so an older file lists them in another order than a new one.
struct TableShape {
    Tokens head;
    Tokens tail;
    std::map<std::string, Tokens> columns;
    std::vector<Tokens> constraints;  // sorted
};

std::optional<TableShape> table_shape(const Tokens& tokens) {
    const auto open = std::find(tokens.begin(), tokens.end(), "(");
    if (open == tokens.end()) return std::nullopt;
    TableShape shape;
    shape.head.assign(tokens.begin(), open);
    std::vector<Tokens> items(1);
    int depth = 0;
    auto at = open + 1;
    for (; at != tokens.end(); ++at) {
        if (*at == "(") ++depth;
        if (*at == ")" && depth-- == 0) break;
        if (*at == "," && depth == 0) {
            items.emplace_back();
        } else {
            items.back().push_back(*at);
        }
    }
    if (at == tokens.end()) return std::nullopt;
    shape.tail.assign(at + 1, tokens.end());
    static const std::set<std::string> kConstraintWords = {"i:constraint", "i:primary", "i:unique", "i:check",
                                                           "i:foreign"};
    for (Tokens& item : items) {
        if (item.empty()) return std::nullopt;
        if (kConstraintWords.contains(item.front())) {
            shape.constraints.push_back(std::move(item));
        } else if (!shape.columns.emplace(item.front(), std::move(item)).second) {
            return std::nullopt;
        }
    }
    std::sort(shape.constraints.begin(), shape.constraints.end());
    return shape;
}

// The definition a migration gives its column, when `column` is one it adds.
std::optional<Tokens> migration_definition(std::string_view table, const std::string& column) {
    for (const db::ColumnMigration& m : db::column_migrations()) {
        if (m.table == table && "i:" + lower_ascii(m.column) == column) {
            return sql_tokens(std::string(m.column) + " " + std::string(m.type));
        }
    }
    return std::nullopt;
}

// True when the copy's table is ours as it stands, or as it will stand once
// the migrations have added the columns it lacks.
bool same_as_ours_once_migrated(std::string_view table, const TableShape& copy, const TableShape& ours) {
    if (copy.head != ours.head || copy.tail != ours.tail || copy.constraints != ours.constraints) return false;
    for (const auto& [name, definition] : copy.columns) {
        const auto wanted = ours.columns.find(name);
        if (wanted == ours.columns.end()) return false;
        if (definition == wanted->second) continue;
        if (definition != migration_definition(table, name)) return false;
    }
    for (const auto& [name, definition] : ours.columns) {
        if (!copy.columns.contains(name) && !migration_definition(table, name)) return false;
    }
    return true;
}

}  // namespace

Result<ScratchDb> scratch_with_tables() {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        return fail("Failed to open a scratch database");
    }
    ScratchDb scratch(raw, sqlite3_close);
    if (auto made = db::execute_script(raw, db::schema_tables_sql()); !made) return std::move(made).take_error();
    return scratch;
}

Result<void> check_copy_layout(sqlite3* copy) {
    auto reference = reference_rows();
    if (!reference) return fail("Failed to build the reference layout: " + reference.error());
    auto rows = schema_rows(copy);
    if (!rows) return std::move(rows).take_error();

    std::map<std::string, TableShape> our_tables;                  // exact name
    std::map<std::string, std::vector<std::string>> our_indexes;  // lower-case name
    for (const Row& row : reference.value()) {
        if (row.type == "table") {
            auto shape = table_shape(sql_tokens(row.sql));
            if (!shape) return fail("Failed to read the reference layout of table '" + row.name + "'");
            our_tables[row.name] = std::move(*shape);
        }
        if (row.type == "index") our_indexes[lower_ascii(row.name)] = sql_tokens(row.sql);
    }
    auto is_our_table = [&](std::string_view name) {
        const std::string lower = lower_ascii(name);
        return std::any_of(our_tables.begin(), our_tables.end(),
                           [&](const auto& entry) { return lower_ascii(entry.first) == lower; });
    };

    for (const Row& row : rows.value()) {
        if (row.type == "table") {
            const auto ours = our_tables.find(row.name);
            if (ours == our_tables.end()) continue;  // a table of its own: left alone
            const auto shape = table_shape(sql_tokens(row.sql));
            if (!shape || !same_as_ours_once_migrated(row.name, *shape, ours->second)) {
                return fail("table '" + row.name + "' is defined differently from the program's own");
            }
        } else {
            // A missing index of ours is made at the next start; one under our
            // name with another definition would stop it being made.
            const auto ours = our_indexes.find(lower_ascii(row.name));
            if (ours != our_indexes.end()) {
                if (sql_tokens(row.sql) != ours->second) {
                    return fail("index '" + row.name + "' is defined differently from the program's own");
                }
            } else if (is_our_table(row.table)) {
                return fail("table '" + row.table + "' has an index the program does not make: '" + row.name + "'");
            }
        }
    }
    return {};
}

}  // namespace zelvora::backup
