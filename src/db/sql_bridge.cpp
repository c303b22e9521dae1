/*
 * Runs SQL sent by the page on the shared connection and answers JSON rows, a change count or an
 * error text. Each command runs inside without_exceptions and holds the connection lock while it
 * uses the database. Page statements are prepared through a PageStatementScope, then bound and
 * stepped. The commands also share the connection's autocommit flag and change counters, so a
 * single statement may not leave a transaction open, while a batch owns one transaction that
 * commits as a whole or is rolled back.
 */
#include "db/sql_bridge.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <new>

#include <sqlite3.h>

#include "db/db_error.h"
#include "db/json_values.h"
#include "db/page_statement.h"
#include "db/statement.h"

namespace zelvora::db {

namespace {

constexpr std::string_view OPEN_TRANSACTION_TEXT = "the statement left a transaction open; it was rolled back";

// Runs `body`, turning any exception into an error text. An exception that
// leaves a held Guard has poisoned the lock by the time it is caught here.
template <class Body>
auto without_exceptions(std::string_view command, Body&& body) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (const std::exception& e) {
        // Composing the message may throw as well; the inner catch then lets control fall through
        // to the fixed text below.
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
    // Autocommit is off exactly while a transaction is open, so a nonzero value means there is
    // nothing to undo.
    if (sqlite3_get_autocommit(db)) return false;
    (void)execute_script(db, "ROLLBACK");
    return true;
}

// Rolls the batch's transaction back unless it was committed.
class TransactionScope {
public:
    explicit TransactionScope(sqlite3* db) : db_(db) {}
    ~TransactionScope() {
        // SQLite ends the transaction by itself after some errors, such as a full disk. The
        // autocommit test avoids a second ROLLBACK, which would fail.
        if (active_ && !sqlite3_get_autocommit(db_)) (void)execute_script(db_, "ROLLBACK");
    }
    void finish() { active_ = false; }

private:
    sqlite3* db_;
    bool active_ = true;
};

// Runs a prepared page statement that must answer no rows; answers the rows it
// changed itself (none for a statement that changes no rows, whatever an
// earlier statement left in the engine's count).
Result<std::int64_t> run_page_statement(sqlite3* db, const PageStatementScope& scope, Statement& stmt,
                                        const nlohmann::json& params) {
    // Text holding no statement, such as a lone comment, counts as zero changes.
    if (stmt.empty()) return std::int64_t{0};
    if (auto bound = stmt.bind(json_params_to_sql(params)); !bound) return std::move(bound).take_error();
    // Tested before the first step, so a statement that would answer rows is refused without
    // having run.
    if (sqlite3_column_count(stmt.get()) > 0) return fail(std::string(EXECUTE_RETURNED_RESULTS));
    const std::int64_t total_before = sqlite3_total_changes64(db);
    int rc = stmt.step();
    if (rc == SQLITE_ROW) return fail(std::string(EXECUTE_RETURNED_RESULTS));
    if (rc != SQLITE_DONE) return fail(scope.step_error());
    // sqlite3_changes64 keeps the count of the last INSERT, UPDATE or DELETE. After an update of 3
    // rows, a CREATE TABLE would still read 3; the unchanged running total shows that the right
    // answer is 0.
    if (sqlite3_total_changes64(db) == total_before) return std::int64_t{0};
    return static_cast<std::int64_t>(sqlite3_changes64(db));
}

// The batch's savepoints with the batch's change count when each was set: rows
// changed after a savepoint and rolled back to it were never changed.
class SavepointCounts {
public:
    // Call this after the statement's own changes are in total. With total 5 at SAVEPOINT a and 3
    // more rows changed, total is 8; ROLLBACK TO a puts it back to 5 and keeps the mark, while
    // RELEASE a leaves it at 8 and drops the mark with those set after it.
    void after(const PageStatementScope& scope, std::int64_t& total) {
        switch (scope.savepoint()) {
        case SavepointStep::None: return;
        case SavepointStep::Begin: marks_.push_back({scope.savepoint_name(), total}); return;
        case SavepointStep::Release:
        case SavepointStep::RollbackTo: break;
        }
        // The engine matches the newest savepoint of that name, ignoring case.
        auto found = std::find_if(marks_.rbegin(), marks_.rend(), [&](const Mark& mark) {
            return sqlite3_stricmp(mark.name.c_str(), scope.savepoint_name().c_str()) == 0;
        });
        if (found == marks_.rend()) return;
        // base() of a reverse iterator points one past the element found, so one step back reaches
        // the mark itself.
        auto at = std::prev(found.base());
        if (scope.savepoint() == SavepointStep::RollbackTo) {
            total = at->total;  // the savepoint itself stays
            marks_.erase(std::next(at), marks_.end());
        } else {
            marks_.erase(at, marks_.end());
        }
    }

private:
    struct Mark {
        std::string name;
        std::int64_t total;
    };
    std::vector<Mark> marks_;
};

}  // namespace

Result<std::string> db_select(Database& db, std::string_view sql, const nlohmann::json& params) {
    return without_exceptions("db_select", [&]() -> Result<std::string> {
        auto guard = db.lock();
        if (!guard) return fail(std::string(LOCK_POISONED_TEXT));
        sqlite3* handle = guard.value().handle();

        if (json_nesting_exceeds(params)) return fail(deep_params_text());
        const auto values = json_params_to_sql(params);
        // The rules and the statement end before any rollback below.
        auto rows = [&]() -> Result<std::string> {
            PageStatementScope scope(handle, /*in_batch=*/false, db.page_deadline());
            auto prepared = scope.prepare(sql);
            if (!prepared) return fail(with_sql("db_select prepare error: ", prepared.error(), sql));
            Statement& stmt = prepared.value();
            if (stmt.empty()) return std::string("[]");
            if (auto bound = stmt.bind(values); !bound)
                return fail(with_sql("db_select query error: ", bound.error(), sql));

            std::string out = "[";
            const RowWriter writer(stmt.get());
            int rc;
            bool first = true;
            while ((rc = stmt.step()) == SQLITE_ROW) {
                if (!first) out += ',';
                first = false;
                writer.append_row(out);
            }
            // Rows already written to out are dropped, so the page gets either the full array or
            // an error.
            if (rc != SQLITE_DONE) return fail("db_select row error: " + scope.step_error());
            out += ']';
            return out;
        }();
        if (!rows) {
            // The statement's own error is kept; only the transaction it may have left behind is
            // undone.
            rolled_back_open_transaction(handle);
            return rows;
        }
        // A statement that succeeded but left a transaction open is reported as failed, because
        // its changes have just been rolled back.
        if (rolled_back_open_transaction(handle))
            return fail(with_sql("db_select query error: ", std::string(OPEN_TRANSACTION_TEXT), sql));
        return rows;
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
            PageStatementScope scope(handle, /*in_batch=*/false, db.page_deadline());
            auto prepared = scope.prepare(sql);
            if (!prepared) return std::move(prepared).take_error();
            return run_page_statement(handle, scope, prepared.value(), params);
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
        // All parameters are checked before the transaction starts, so a bad last statement costs
        // no work on the earlier ones.
        for (const auto& statement : statements)
            if (json_nesting_exceeds(statement.params)) return fail(deep_params_text());
        if (auto begun = execute_script(handle, "BEGIN DEFERRED"); !begun)
            return fail("Begin transaction error: " + begun.error());

        // Created only once BEGIN has succeeded, and after the guard, so its destructor rolls back
        // while the lock is still held.
        TransactionScope transaction(handle);
        std::int64_t total = 0;
        SavepointCounts savepoints;
        for (const auto& statement : statements) {
            // BEGIN, COMMIT and ROLLBACK are refused here: they would end the batch's transaction.
            PageStatementScope scope(handle, /*in_batch=*/true, db.page_deadline());
            auto changed = [&]() -> Result<std::int64_t> {
                auto prepared = scope.prepare(statement.sql);
                if (!prepared) return std::move(prepared).take_error();
                return run_page_statement(handle, scope, prepared.value(), statement.params);
            }();
            // Leaving here destroys the statement and its scope first, then the transaction
            // object, which undoes the earlier statements too.
            if (!changed) return fail(with_sql("Batch execute error: ", changed.error(), statement.sql));
            total += changed.value();
            savepoints.after(scope, total);
        }
        if (auto committed = execute_script(handle, "COMMIT"); !committed)
            return fail("Transaction commit error: " + committed.error());
        // Reached only after a successful COMMIT; a failed one leaves the flag set, so the
        // destructor still rolls back.
        transaction.finish();
        return total;
    });
}

Result<std::int64_t> db_count(Database& db, std::string_view table) {
    return without_exceptions("db_count", [&]() -> Result<std::int64_t> {
        const std::string name(table);
        // A table name cannot be bound as a parameter, so it is joined into the SQL, and only
        // after it is found among the export tables.
        if (!is_export_table(table)) return fail("Unknown table: " + name);
        auto guard = db.lock();
        if (!guard) return fail(std::string(LOCK_POISONED_TEXT));
        auto count = query_int(guard.value().handle(), "SELECT COUNT(*) FROM " + name);
        if (!count) return fail("db_count error for " + name + ": " + count.error());
        return count;
    });
}

}  // namespace zelvora::db
