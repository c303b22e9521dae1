#include "db/sql_bridge.h"

#include <cctype>
#include <exception>
#include <new>

#include <sqlite3.h>

#include "db/db_error.h"
#include "db/json_values.h"
#include "db/statement.h"

namespace zelvora::db {

namespace {

constexpr std::string_view OPEN_TRANSACTION_TEXT = "the statement left a transaction open; it was rolled back";
constexpr std::string_view BATCH_TRANSACTION_TEXT = "transaction statements are not allowed inside a batch";

// Runs `body`, turning any exception into an error text. An exception that
// leaves a held Guard has poisoned the lock by the time it is caught here.
template <class Body>
auto without_exceptions(std::string_view command, Body&& body) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (const std::exception& e) {
        try {
            return fail(std::string(command) + " internal error: " + e.what());
        } catch (...) {
        }
    } catch (...) {
    }
    return fail("internal error");
}

std::string deep_params_text() {
    return DbError{DbErrorKind::Json, "nesting deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels"}.text();
}

std::string with_sql(std::string_view prefix, const std::string& error, std::string_view sql) {
    std::string text(prefix);
    text += error;
    text += " | SQL: ";
    text += sql;
    return text;
}

// The page may send BEGIN; a transaction must never outlive its command.
bool rolled_back_open_transaction(sqlite3* db) {
    if (sqlite3_get_autocommit(db)) return false;
    (void)execute_script(db, "ROLLBACK");
    return true;
}

// Rolls the batch's transaction back unless it was committed.
class TransactionScope {
public:
    explicit TransactionScope(sqlite3* db) : db_(db) {}
    ~TransactionScope() {
        if (active_ && !sqlite3_get_autocommit(db_)) (void)execute_script(db_, "ROLLBACK");
    }
    void finish() { active_ = false; }

private:
    sqlite3* db_;
    bool active_ = true;
};

// What the page's statements may not do, judged when they are prepared. The
// page is ours, but it shows customer data and feeds: this is a second wall.
// Writes to the schema tables are refused by the engine itself once
// writable_schema cannot be turned on (defensive mode, and the pragma rule).
struct PageRules {
    bool in_batch = false;
    std::string refusal;  // set by the authorizer when it denies
};

bool equals_nocase(const char* a, std::string_view b) {
    return a != nullptr && sqlite3_strnicmp(a, b.data(), static_cast<int>(b.size())) == 0 && a[b.size()] == '\0';
}

// Pragmas that only answer questions; with an argument, the argument names
// what is asked about (a table, an index), never a new setting.
bool is_question_pragma(const char* name, const char* argument) {
    static constexpr std::string_view kWithArgument[] = {
        "table_info", "table_xinfo", "index_list", "index_info", "index_xinfo",
        "foreign_key_list", "foreign_key_check", "integrity_check", "quick_check",
    };
    static constexpr std::string_view kWithoutArgument[] = {
        "journal_mode",   "foreign_keys", "user_version",    "schema_version", "page_count",
        "page_size",      "freelist_count", "database_list", "compile_options", "encoding",
        "collation_list", "function_list", "table_list",     "data_version",    "application_id",
        "query_only",     "busy_timeout",  "synchronous",    "auto_vacuum",     "cache_size",
    };
    for (std::string_view known : kWithArgument)
        if (equals_nocase(name, known)) return true;
    if (argument != nullptr) return false;
    for (std::string_view known : kWithoutArgument)
        if (equals_nocase(name, known)) return true;
    return false;
}

int page_authorizer(void* context, int action, const char* first, const char* second, const char*, const char*) {
    auto& rules = *static_cast<PageRules*>(context);
    const auto deny = [&](std::string text) {
        if (rules.refusal.empty()) rules.refusal = std::move(text);
        return SQLITE_DENY;
    };
    switch (action) {
    case SQLITE_TRANSACTION:
        if (rules.in_batch) return deny(std::string(BATCH_TRANSACTION_TEXT));
        return SQLITE_OK;
    case SQLITE_ATTACH: return deny("ATTACH is not allowed");
    case SQLITE_DETACH: return deny("DETACH is not allowed");
    case SQLITE_PRAGMA:
        if (is_question_pragma(first, second)) return SQLITE_OK;
        return deny("PRAGMA " + std::string(first ? first : "") + " is not allowed" +
                    (second ? " with a value" : ""));
    default: return SQLITE_OK;
    }
}

// True when the statement's first word, after blanks and comments, is VACUUM;
// the engine asks the authorizer nothing about it.
bool is_vacuum(std::string_view sql) {
    std::size_t at = 0;
    while (at < sql.size()) {
        const char c = sql[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++at;
        } else if (sql.substr(at, 2) == "--") {
            const std::size_t end = sql.find('\n', at);
            at = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (sql.substr(at, 2) == "/*") {
            const std::size_t end = sql.find("*/", at + 2);
            at = end == std::string_view::npos ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    const std::string_view word = sql.substr(at, 6);
    const bool next_ends_word = at + 6 >= sql.size() || !(std::isalnum(static_cast<unsigned char>(sql[at + 6])) ||
                                                          sql[at + 6] == '_');
    return word.size() == 6 && sqlite3_strnicmp(word.data(), "VACUUM", 6) == 0 && next_ends_word;
}

// Prepares one statement from the page under the page's rules.
Result<Statement> prepare_page_statement(sqlite3* db, std::string_view sql, bool in_batch) {
    PageRules rules;
    rules.in_batch = in_batch;
    sqlite3_set_authorizer(db, page_authorizer, &rules);
    auto prepared = Statement::prepare(db, sql);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    if (!rules.refusal.empty()) return fail(rules.refusal);
    if (!prepared) return prepared;
    if (!prepared.value().empty() && is_vacuum(sqlite3_sql(prepared.value().get())))
        return fail(std::string("VACUUM is not allowed"));
    return prepared;
}

// Runs a prepared page statement that must answer no rows; answers the rows it
// changed itself (none for a statement that changes no rows, whatever an
// earlier statement left in the engine's count).
Result<std::int64_t> run_page_statement(sqlite3* db, Statement& stmt, const nlohmann::json& params) {
    if (stmt.empty()) return std::int64_t{0};
    if (auto bound = stmt.bind(json_params_to_sql(params)); !bound) return std::move(bound).take_error();
    if (sqlite3_column_count(stmt.get()) > 0) return fail(std::string(EXECUTE_RETURNED_RESULTS));
    const std::int64_t total_before = sqlite3_total_changes64(db);
    int rc = stmt.step();
    if (rc == SQLITE_ROW) return fail(std::string(EXECUTE_RETURNED_RESULTS));
    if (rc != SQLITE_DONE) return fail(last_error(db));
    if (sqlite3_total_changes64(db) == total_before) return std::int64_t{0};
    return static_cast<std::int64_t>(sqlite3_changes64(db));
}

// One batch statement, exactly as db_execute runs it, except that BEGIN, COMMIT
// and ROLLBACK are refused: they would end the batch's own transaction.
Result<std::int64_t> execute_in_batch(sqlite3* db, const BatchStatement& statement) {
    auto prepared = prepare_page_statement(db, statement.sql, /*in_batch=*/true);
    if (!prepared) return std::move(prepared).take_error();
    return run_page_statement(db, prepared.value(), statement.params);
}

}  // namespace

Result<std::string> db_select(Database& db, std::string_view sql, const nlohmann::json& params) {
    return without_exceptions("db_select", [&]() -> Result<std::string> {
        auto guard = db.lock();
        if (!guard) return fail(std::string(LOCK_POISONED_TEXT));
        sqlite3* handle = guard.value().handle();

        if (json_nesting_exceeds(params)) return fail(deep_params_text());
        const auto values = json_params_to_sql(params);
        auto prepared = prepare_page_statement(handle, sql, /*in_batch=*/false);
        if (!prepared) return fail(with_sql("db_select prepare error: ", prepared.error(), sql));
        Statement& stmt = prepared.value();
        if (stmt.empty()) return std::string("[]");
        if (auto bound = stmt.bind(values); !bound) return fail(with_sql("db_select query error: ", bound.error(), sql));

        std::string out = "[";
        const RowWriter writer(stmt.get());
        int rc;
        bool first = true;
        while ((rc = stmt.step()) == SQLITE_ROW) {
            if (!first) out += ',';
            first = false;
            writer.append_row(out);
        }
        if (rc != SQLITE_DONE) {
            std::string error = "db_select row error: " + last_error(handle);
            stmt = Statement();
            rolled_back_open_transaction(handle);
            return fail(std::move(error));
        }
        stmt = Statement();
        if (rolled_back_open_transaction(handle))
            return fail(with_sql("db_select query error: ", std::string(OPEN_TRANSACTION_TEXT), sql));
        out += ']';
        return out;
    });
}

Result<std::int64_t> db_execute(Database& db, std::string_view sql, const nlohmann::json& params) {
    return without_exceptions("db_execute", [&]() -> Result<std::int64_t> {
        auto guard = db.lock();
        if (!guard) return fail(std::string(LOCK_POISONED_TEXT));
        sqlite3* handle = guard.value().handle();

        if (auto pragma = execute_script(handle, "PRAGMA foreign_keys = ON;"); !pragma)
            return fail("FK pragma error: " + pragma.error());
        if (json_nesting_exceeds(params)) return fail(deep_params_text());
        // The statement is finalised before any rollback below.
        auto changed = [&]() -> Result<std::int64_t> {
            auto prepared = prepare_page_statement(handle, sql, /*in_batch=*/false);
            if (!prepared) return std::move(prepared).take_error();
            return run_page_statement(handle, prepared.value(), params);
        }();
        if (!changed) {
            rolled_back_open_transaction(handle);
            return fail(with_sql("db_execute error: ", changed.error(), sql));
        }
        if (rolled_back_open_transaction(handle))
            return fail(with_sql("db_execute error: ", std::string(OPEN_TRANSACTION_TEXT), sql));
        return changed;
    });
}

Result<std::int64_t> db_batch_execute(Database& db, const std::vector<BatchStatement>& statements) {
    return without_exceptions("db_batch_execute", [&]() -> Result<std::int64_t> {
        auto guard = db.lock();
        if (!guard) return fail(std::string(LOCK_POISONED_TEXT));
        sqlite3* handle = guard.value().handle();

        if (auto pragma = execute_script(handle, "PRAGMA foreign_keys = ON;"); !pragma)
            return fail("FK pragma error: " + pragma.error());
        for (const auto& statement : statements)
            if (json_nesting_exceeds(statement.params)) return fail(deep_params_text());
        if (auto begun = execute_script(handle, "BEGIN DEFERRED"); !begun)
            return fail("Begin transaction error: " + begun.error());

        TransactionScope transaction(handle);
        std::int64_t total = 0;
        for (const auto& statement : statements) {
            auto changed = execute_in_batch(handle, statement);
            if (!changed) return fail(with_sql("Batch execute error: ", changed.error(), statement.sql));
            total += changed.value();
        }
        if (auto committed = execute_script(handle, "COMMIT"); !committed)
            return fail("Transaction commit error: " + committed.error());
        transaction.finish();
        return total;
    });
}

Result<std::int64_t> db_count(Database& db, std::string_view table) {
    return without_exceptions("db_count", [&]() -> Result<std::int64_t> {
        const std::string name(table);
        if (!is_export_table(table)) return fail("Unknown table: " + name);
        auto guard = db.lock();
        if (!guard) return fail(std::string(LOCK_POISONED_TEXT));
        auto count = query_int(guard.value().handle(), "SELECT COUNT(*) FROM " + name);
        if (!count) return fail("db_count error for " + name + ": " + count.error());
        return count;
    });
}

}  // namespace zelvora::db
