#include "db/sql_bridge.h"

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

int refuse_transaction_control(void* flag, int action, const char*, const char*, const char*, const char*) {
    if (action == SQLITE_TRANSACTION) {
        *static_cast<bool*>(flag) = true;
        return SQLITE_DENY;
    }
    return SQLITE_OK;
}

// One batch statement, exactly as db_execute runs it, except that BEGIN, COMMIT
// and ROLLBACK are refused: they would end the batch's own transaction.
Result<std::int64_t> execute_in_batch(sqlite3* db, const BatchStatement& statement) {
    bool transaction_control = false;
    sqlite3_set_authorizer(db, refuse_transaction_control, &transaction_control);
    auto prepared = Statement::prepare(db, statement.sql);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    if (transaction_control) return fail(std::string(BATCH_TRANSACTION_TEXT));
    if (!prepared) return std::move(prepared).take_error();
    Statement& stmt = prepared.value();
    if (stmt.empty()) return std::int64_t{0};
    if (auto bound = stmt.bind(json_params_to_sql(statement.params)); !bound) return std::move(bound).take_error();
    if (sqlite3_column_count(stmt.get()) > 0) return fail(std::string(EXECUTE_RETURNED_RESULTS));
    int rc = stmt.step();
    if (rc == SQLITE_ROW) return fail(std::string(EXECUTE_RETURNED_RESULTS));
    if (rc != SQLITE_DONE) return fail(last_error(db));
    return static_cast<std::int64_t>(sqlite3_changes64(db));
}

}  // namespace

Result<std::string> db_select(Database& db, std::string_view sql, const nlohmann::json& params) {
    return without_exceptions("db_select", [&]() -> Result<std::string> {
        auto guard = db.lock();
        if (!guard) return fail(std::string(LOCK_POISONED_TEXT));
        sqlite3* handle = guard.value().handle();

        if (json_nesting_exceeds(params)) return fail(deep_params_text());
        const auto values = json_params_to_sql(params);
        auto prepared = Statement::prepare(handle, sql);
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
        auto changed = execute(handle, sql, json_params_to_sql(params));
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
