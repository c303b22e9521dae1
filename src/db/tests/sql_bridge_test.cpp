// The SQL bridge: answers, value conversions both ways, transactions and every error text.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "db/database.h"
#include "db/json_values.h"
#include "db/sql_bridge.h"
#include "db/statement.h"
#include "db_test_support.h"

namespace zelvora::db {
namespace {

using nlohmann::json;
using testing::RawDb;
using testing::TempDir;

// Drives db_select, db_execute, db_batch_execute and db_count against a database file in the
// test's own temporary directory. Parameterized suites cover the way out (stored value to JSON),
// the way in (JSON parameter to SQL value) and the error texts, while the single tests cover
// transactions, locking, deadlines and nesting limits. The bridge calls take the connection lock
// themselves, so a test holds a guard just for work on the raw handle or to make another thread
// wait. RawDb is a separate connection to the same file, so it sees what has been committed.
class SqlBridge : public ::testing::Test {
protected:
    void SetUp() override {
        db = testing::open_db(file());
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // db without checking it.
        ASSERT_TRUE(db);
    }
    std::filesystem::path file() const { return dir / "zelvora.sqlite"; }
    std::string select(const std::string& sql, const json& params = json::array()) {
        auto rows = db_select(*db, sql, params);
        // A failure is recorded but does not stop the test. The helper then returns "", which
        // cannot be mistaken for an answer, since a select without rows gives "[]".
        EXPECT_TRUE(rows) << rows.error();
        return rows ? rows.value() : "";
    }
    std::int64_t execute(const std::string& sql, const json& params = json::array()) {
        auto changed = db_execute(*db, sql, params);
        EXPECT_TRUE(changed) << changed.error();
        // No change count is negative, so -1 makes the caller's comparison fail as well.
        return changed ? changed.value() : -1;
    }

    // Declared before db because members are destroyed in reverse order: the connection goes
    // first, then the directory that holds its file.
    TempDir dir;
    std::unique_ptr<Database> db;
};

TEST_F(SqlBridge, SelectAnswersRowObjects) {
    EXPECT_EQ(select("SELECT 1 as test"), R"([{"test":1}])");
    // Of two columns with the same name, the later one wins.
    EXPECT_EQ(select("SELECT 1 AS a, 2 AS a"), R"([{"a":2}])");
    // Keys come out in byte order, not in select order: "B" (0x42) sorts before "a" (0x61), and
    // names differing in case are separate keys.
    EXPECT_EQ(select("SELECT 2 AS b, 1 AS a, 3 AS B"), R"([{"B":3,"a":1,"b":2}])");
    EXPECT_EQ(select("SELECT id FROM currencies ORDER BY id"), R"([{"id":"cur-syp"},{"id":"cur-usd"}])");
    EXPECT_EQ(select("SELECT id FROM customers"), "[]");
    // Text without a statement is an empty answer, not an error; the same holds for a lone
    // comment.
    EXPECT_EQ(select(""), "[]");
    EXPECT_EQ(select("  -- nothing here\n"), "[]");
    // Array element 0 binds to ?1 and element 1 to ?2.
    EXPECT_EQ(select("SELECT ?1 AS x, ?2 AS y", json::array({"a", 5})), R"([{"x":"a","y":5}])");
}

TEST_F(SqlBridge, SelectListsEveryCustomerColumnInByteOrder) {
    execute("INSERT INTO customers (id, customerCode, name, mobile, createdAt, updatedAt) VALUES (?, ?, ?, ?, ?, ?)",
            json::array({"c1", "C-1", "Name", "0999", "2025-01-01T00:00:00Z", "2025-01-01T00:00:00Z"}));
    // ordered_json keeps the keys in the order of the text. Plain json would sort them itself, and
    // the comparison below would pass whatever order the bridge wrote.
    const auto rows = nlohmann::ordered_json::parse(select("SELECT * FROM customers"));
    ASSERT_EQ(rows.size(), 1u);
    std::vector<std::string> keys;
    for (const auto& item : rows[0].items()) keys.push_back(item.key());
    std::vector<std::string> sorted = RawDb(file()).column("SELECT name FROM pragma_table_info('customers')");
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keys, sorted);
    EXPECT_EQ(keys.front(), "additionalDescription");
    EXPECT_EQ(keys.back(), "whatsappNumber");
}

// One conversion case. The name becomes part of the test's name, so it must be unique in the suite
// and made of letters, digits and underscores.
struct StoredValue {
    std::string name;
    std::string expression;  // SQL expression selected as v
    std::string answer;      // JSON text of the row array
};

class SelectValue : public SqlBridge, public ::testing::WithParamInterface<StoredValue> {};

TEST_P(SelectValue, ConvertsToJson) {
    EXPECT_EQ(select("SELECT " + GetParam().expression + " AS v"), "[{\"v\":" + GetParam().answer + "}]");
}

// Builds balanced empty arrays: nested(2) gives "[[]]". The depth must not be negative, as the
// cast would turn it into a huge length.
std::string nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

// Text becomes embedded JSON when it is one whole bracketed value that parses within 128 levels; a
// leading blank, trailing text, a mismatched bracket or a 129th level leaves it a string. Embedded
// objects are rewritten with sorted keys, a later duplicate winning. The real 130.0 keeps its
// fraction, and 9e999 overflows to infinity, which JSON cannot express, hence null. In the bytes
// 61 FF 62 E2 82 the stray FF becomes one replacement character and the cut-off sequence E2 82
// becomes one more.
INSTANTIATE_TEST_SUITE_P(
    Values, SelectValue,
    ::testing::Values(
        StoredValue{"null", "NULL", "null"},
        StoredValue{"negative_integer", "-9223372036854775807 - 1", "-9223372036854775808"},
        StoredValue{"real", "130.0", "130.0"},
        StoredValue{"real_fraction", "0.1", "0.1"},
        StoredValue{"infinity_is_null", "9e999", "null"},
        StoredValue{"blob", "X'0102FF'", "[1,2,255]"},
        StoredValue{"empty_blob", "X''", "[]"},
        StoredValue{"empty_text", "''", R"("")"},
        StoredValue{"json_array_of_objects", R"('[{"b":1,"a":2},{"done":true}]')", R"([{"a":2,"b":1},{"done":true}])"},
        StoredValue{"json_object", R"('{"z":[1,2.5,null],"a":"x"}')", R"({"a":"x","z":[1,2.5,null]})"},
        StoredValue{"json_duplicate_key_keeps_later", R"('{"a":1,"a":2}')", R"({"a":2})"},
        StoredValue{"leading_blank_stays_text", "' [1]'", R"(" [1]")"},
        StoredValue{"letters_in_brackets_stay_text", "'[abc]'", R"("[abc]")"},
        StoredValue{"trailing_text_stays_text", "'[1] [2]'", R"("[1] [2]")"},
        StoredValue{"mismatched_brackets_stay_text", "'[1}'", R"("[1}")"},
        StoredValue{"deep_128_is_parsed", "'" + nested(128) + "'", nested(128)},
        StoredValue{"deep_129_stays_text", "'" + nested(129) + "'", "\"" + nested(129) + "\""},
        StoredValue{"escapes", "'a\"b\\c' || char(10) || char(9) || char(1) || char(127)",
                    "\"a\\\"b\\\\c\\n\\t\\u0001\x7f\""},
        StoredValue{"arabic_kept", "'مدير'", "\"مدير\""},
        StoredValue{"invalid_utf8_replaced", "CAST(X'61FF62E282' AS TEXT)", "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""},
        StoredValue{"invalid_utf8_in_json_text_stays_text", "CAST(X'5B22FF225D' AS TEXT)", "\"[\\\"\xEF\xBF\xBD\\\"]\""}),
    [](const auto& info) { return info.param.name; });

TEST_F(SqlBridge, RowToJsonMatchesTheStreamedText) {
    // The columns have no declared type, so the values keep the types they are inserted with:
    // integer, real, text, blob and JSON text.
    RawDb(file()).exec("CREATE TABLE mixed (a, b, c, d, e); INSERT INTO mixed VALUES (1, 2.5, 'x', X'00FF', '[1,{\"b\":2,\"a\":1}]');");
    auto guard = db->lock();
    ASSERT_TRUE(guard);
    sqlite3_stmt* stmt = nullptr;
    // Columns are selected in reverse to exercise key sorting, and e appears twice: first as the
    // JSON text, then as a. The later one wins, so the row ends with "e":1.
    sqlite3_prepare_v2(guard.value().handle(), "SELECT e, d, c, b, a, a AS e FROM mixed", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    std::string streamed;
    // Both conversions read the statement's current row, so they must run after the step and
    // before sqlite3_finalize.
    RowWriter(stmt).append_row(streamed);
    const json row = row_to_json(stmt);
    sqlite3_finalize(stmt);
    EXPECT_EQ(row.dump(), streamed);
    EXPECT_EQ(streamed, R"({"a":1,"b":2.5,"c":"x","d":[0,255],"e":1})");
}

struct Parameter {
    std::string name;
    json value;
    std::string stored;  // typeof(v) || ':' || v
};

class BindParameter : public SqlBridge, public ::testing::WithParamInterface<Parameter> {};

TEST_P(BindParameter, StoresTheSqlValue) {
    // A column without a declared type has no affinity, so typeof reports the type that was bound
    // rather than one the column forced on it.
    RawDb(file()).exec("CREATE TABLE p (v)");
    ASSERT_EQ(execute("INSERT INTO p (v) VALUES (?1)", json::array({GetParam().value})), 1);
    // In SQL, joining NULL to text gives NULL, so coalesce is needed for the null case to read
    // "null:NULL".
    EXPECT_EQ(RawDb(file()).text("SELECT typeof(v) || ':' || coalesce(v, 'NULL') FROM p"), GetParam().stored);
}

// Integers bind as 64-bit integers up to both limits. One step beyond, as with
// -9223372036854775809, the value becomes a real and its text shows 15 significant digits. 1e2 is
// a JSON float although its value is whole, so it is stored as real 100.0. Booleans become 1 and
// 0. Arrays and objects are stored as compact JSON text with sorted keys, where control characters
// are escaped but letters such as é are kept.
INSTANTIATE_TEST_SUITE_P(
    Values, BindParameter,
    ::testing::Values(
        Parameter{"null", nullptr, "null:NULL"},
        Parameter{"true", true, "integer:1"},
        Parameter{"false", false, "integer:0"},
        Parameter{"int_max", json::parse("9223372036854775807"), "integer:9223372036854775807"},
        Parameter{"int_min", json::parse("-9223372036854775808"), "integer:-9223372036854775808"},
        Parameter{"above_int_max", json::parse("18446744073709551615"), "real:1.84467440737096e+19"},
        Parameter{"below_int_min", json::parse("-9223372036854775809"), "real:-9.22337203685478e+18"},
        Parameter{"fraction", 2.5, "real:2.5"},
        Parameter{"exponent", json::parse("1e2"), "real:100.0"},
        Parameter{"string", "نص", "text:نص"},
        Parameter{"object_sorted_compact", json::parse(R"({"b":1,"a":[2,{"d":null,"c":"é"}]})"),
                  R"(text:{"a":[2,{"c":"é","d":null}],"b":1})"},
        Parameter{"control_characters", json::array({"a\nb\x01"}), R"(text:["a\nb\u0001"])"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SqlBridge, ExecuteInsertsTrueAndObjectAsTheirSqlValues) {
    RawDb(file()).exec("CREATE TABLE t (a, b)");
    EXPECT_EQ(execute("INSERT INTO t (a, b) VALUES (?, ?)", json::parse(R"([true, {"b": 1, "a": 2}])")), 1);
    EXPECT_EQ(RawDb(file()).text("SELECT typeof(a) || ':' || a || '|' || typeof(b) || ':' || b FROM t"),
              R"(integer:1|text:{"a":2,"b":1})");
}

TEST_F(SqlBridge, ExecuteAnswersChangeCountsAndRunsOnlyTheFirstStatement) {
    // Matching no row is a success with count 0, not an error.
    EXPECT_EQ(execute("UPDATE users SET name = 'x' WHERE id = 'nobody'"), 0);
    EXPECT_EQ(execute("UPDATE notificationRules SET active = 0 WHERE eventType = 'expiry'"), 5);
    // The second DELETE would empty the table. The count of 1 and the 8 rows left of 9 show that
    // it was not run.
    EXPECT_EQ(execute("DELETE FROM notificationRules WHERE id = 'rule-due-3'; DELETE FROM notificationRules"), 1);
    EXPECT_EQ(RawDb(file()).integer("SELECT COUNT(*) FROM notificationRules"), 8);
    EXPECT_EQ(execute(""), 0);
    EXPECT_EQ(execute("/* only a comment */"), 0);
}

TEST_F(SqlBridge, ExecuteRefusesRowsBeforeChangingAnything) {
    auto changed = db_execute(*db, "INSERT INTO serviceCategories (id, name, createdAt) VALUES ('k', 'n', 't') RETURNING id",
                              json::array());
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error(),
              "db_execute error: Execute returned results - did you mean to call query? | SQL: INSERT INTO "
              "serviceCategories (id, name, createdAt) VALUES ('k', 'n', 't') RETURNING id");
    // SQLite applies the changes of a RETURNING statement during the first step, before it hands
    // out a row. Refusing once a row appears would be too late without a rollback, so the table is
    // checked to be empty.
    EXPECT_EQ(RawDb(file()).integer("SELECT COUNT(*) FROM serviceCategories"), 0);
}

TEST_F(SqlBridge, ATransactionNeverOutlivesItsCommand) {
    // Outside a transaction SAVEPOINT opens one just as BEGIN does, so both openers must be
    // undone. A leftover transaction would hold back later writes from other connections.
    for (const char* opener : {"BEGIN", "SAVEPOINT s"}) {
        auto begun = db_execute(*db, opener, json::array());
        ASSERT_FALSE(begun);
        EXPECT_EQ(begun.error(), std::string("db_execute error: the statement left a transaction open; it was rolled "
                                             "back | SQL: ") + opener);
    }
    // The select path follows the same rule, although its statement gives no rows.
    auto selected = db_select(*db, "BEGIN IMMEDIATE", json::array());
    ASSERT_FALSE(selected);
    EXPECT_EQ(selected.error(),
              "db_select query error: the statement left a transaction open; it was rolled back | SQL: BEGIN IMMEDIATE");
    // Later writes are committed at once: another connection sees them.
    EXPECT_EQ(execute("INSERT INTO serviceCategories (id, name, createdAt) VALUES ('k', 'n', 't')"), 1);
    EXPECT_EQ(RawDb(file()).integer("SELECT COUNT(*) FROM serviceCategories"), 1);
    // The batch opens its own transaction, which SQLite refuses inside an open one, so this also
    // shows that nothing was left open.
    EXPECT_EQ(db_batch_execute(*db, {{"INSERT INTO serviceCategories (id, name, createdAt) VALUES ('k2', 'n', 't')"}})
                  .value(),
              1);
}

TEST_F(SqlBridge, BatchIsAllOrNothing) {
    const std::string insert = "INSERT INTO currencies (id, code, nameArabic, nameEnglish, symbol) VALUES (?, ?, 'a', 'b', 'c')";
    // The third row reuses the code USD, which an existing currency already holds. The two rows
    // before it must be rolled back, leaving the original 2 currencies.
    auto failed = db_batch_execute(*db, {{insert, json::array({"cur-eur", "EUR"})},
                                         {insert, json::array({"cur-gbp", "GBP"})},
                                         {insert, json::array({"cur-x", "USD"})},
                                         {insert, json::array({"cur-try", "TRY"})}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Batch execute error: UNIQUE constraint failed: currencies.code | SQL: " + insert);
    EXPECT_EQ(RawDb(file()).integer("SELECT COUNT(*) FROM currencies"), 2);

    auto done = db_batch_execute(*db, {{insert, json::array({"cur-eur", "EUR"})},
                                       {"UPDATE currencies SET active = 0", json::array()},
                                       {"", json::array()}});
    ASSERT_TRUE(done) << done.error();
    // The sum over the statements: 1 row inserted, 3 updated (two existing currencies plus the new
    // one) and 0 for the empty text.
    EXPECT_EQ(done.value(), 4);
    EXPECT_EQ(db_batch_execute(*db, {}).value(), 0);
}

TEST_F(SqlBridge, BatchRefusesStatementsThatWouldEndItsTransaction) {
    const std::string insert = "INSERT INTO serviceCategories (id, name, createdAt) VALUES ('k', 'n', 't')";
    for (const char* control : {"COMMIT", "END", "ROLLBACK", "BEGIN"}) {
        // The last statement gives too few values and would fail by itself. The expected error
        // names the control statement, so the batch must be refused on that one first.
        auto failed = db_batch_execute(*db, {{insert}, {control}, {"INSERT INTO serviceCategories VALUES ('z')"}});
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(),
                  std::string("Batch execute error: transaction statements are not allowed inside a batch | SQL: ") +
                      control);
        // Had COMMIT or END gone through, the first insert would have stayed in the table.
        EXPECT_EQ(RawDb(file()).integer("SELECT COUNT(*) FROM serviceCategories"), 0);
    }
    // Savepoints nest inside the batch's transaction and stay allowed.
    auto nested = db_batch_execute(*db, {{"SAVEPOINT a"}, {insert}, {"RELEASE a"}});
    // Inside an open transaction RELEASE folds the savepoint into it, so the batch's own commit
    // still decides whether the row lasts. As a lone command, the same SAVEPOINT is refused.
    ASSERT_TRUE(nested) << nested.error();
}

TEST_F(SqlBridge, CountAnswersRowsOfApplicationTablesOnly) {
    EXPECT_EQ(db_count(*db, "notificationRules").value(), 9);
    EXPECT_EQ(db_count(*db, "customers").value(), 0);
    // The name must match exactly: a different case, an internal table, added SQL and the empty
    // name are all refused with the same message, which repeats the name as given.
    for (const char* name : {"Customers", "schema_version", "customers; DROP TABLE users", "sqlite_master", ""}) {
        auto refused = db_count(*db, name);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), std::string("Unknown table: ") + name);
    }
    // The users table still has its row, so the DROP in the refused name was not run.
    EXPECT_EQ(RawDb(file()).integer("SELECT COUNT(*) FROM users"), 1);
}

TEST_F(SqlBridge, LockWaitsForTheHolder) {
    auto guard = db->lock();
    ASSERT_TRUE(guard);
    std::atomic<bool> answered{false};
    std::thread other([&] {
        // Blocks here for as long as the main thread holds the guard, because db_count takes the
        // same lock.
        auto counted = db_count(*db, "users");
        EXPECT_TRUE(counted);
        answered = true;
    });
    // Gives the other thread time to reach the lock. If it starts later than this, the check below
    // still passes, so a slow machine causes no false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A fatal assertion here would leave the test with the thread unjoined, and destroying a
    // joinable std::thread ends the whole program.
    EXPECT_FALSE(answered.load());
    { auto released = std::move(guard.value()); }
    // The guard was moved into the short scope above, which released the lock. Joining while still
    // holding it would wait forever, as the thread needs the lock to finish.
    other.join();
    EXPECT_TRUE(answered.load());
    EXPECT_FALSE(db->poisoned());
}

// ---- error texts ----

struct BridgeFailure {
    std::string name;
    // Optional setup run before the call, given both the bridge's connection and the file's path;
    // nullptr when a case needs none.
    std::function<void(Database&, const std::filesystem::path&)> prepare;
    std::function<std::string(Database&)> call;  // the error text, or "" on success
    std::string expected;
};

// Success maps to the empty string, so a call that unexpectedly succeeds shows up as a mismatch
// with the expected text.
template <class T>
std::string error_of(const Result<T>& r) {
    return r ? std::string() : r.error();
}

std::string select_error(Database& db, const std::string& sql, const json& params = json::array()) {
    return error_of(db_select(db, sql, params));
}
std::string execute_error(Database& db, const std::string& sql, const json& params = json::array()) {
    return error_of(db_execute(db, sql, params));
}
std::string batch_error(Database& db, std::vector<BatchStatement> statements) {
    return error_of(db_batch_execute(db, statements));
}

// The denial must be set on the bridge's own connection, since SQLite keeps its authorizer per
// connection and a RawDb would not affect it. The guard ends with this function, so the bridge
// call that follows can take the lock.
void deny(Database& db, int action, const std::string& arg1) {
    auto guard = db.lock();
    testing::deny_on_connection(guard.value().handle(), action, arg1);
}

// Starts with one empty array and wraps it depth - 1 times, so deep_array(3) is [[[]]]. Inside a
// parameter list the list adds a level of its own: deep_array(128) makes 129 levels there and is
// refused.
json deep_array(int depth) {
    json value = json::array();
    for (int i = 1; i < depth; ++i) value = json::array({value});
    return value;
}

class BridgeError : public SqlBridge, public ::testing::WithParamInterface<BridgeFailure> {};

TEST_P(BridgeError, AnswersTheText) {
    const auto& c = GetParam();
    // An std::function made from nullptr is empty and tests false; calling it would throw.
    if (c.prepare) c.prepare(*db, file());
    EXPECT_EQ(c.call(*db), c.expected);
}

// The id is new but the code USD is taken, so the code column is the one that fails.
const std::string UNIQUE_INSERT =
    "INSERT INTO currencies (id, code, nameArabic, nameEnglish, symbol) VALUES ('x', 'USD', 'a', 'b', 'c')";

INSTANTIATE_TEST_SUITE_P(
    Texts, BridgeError,
    ::testing::Values(
        BridgeFailure{"select_prepare", nullptr, [](Database& db) { return select_error(db, "SELEC 1"); },
                      "db_select prepare error: near \"SELEC\": syntax error | SQL: SELEC 1"},
        BridgeFailure{"select_too_many_params", nullptr,
                      [](Database& db) { return select_error(db, "SELECT ?", json::array({1, 2})); },
                      "db_select query error: Wrong number of parameters passed to query. Got 2, needed 1 | SQL: "
                      "SELECT ?"},
        BridgeFailure{"select_too_few_params", nullptr, [](Database& db) { return select_error(db, "SELECT ?"); },
                      "db_select query error: Wrong number of parameters passed to query. Got 0, needed 1 | SQL: "
                      "SELECT ?"},
        BridgeFailure{"select_numbered_params", nullptr,
                      [](Database& db) { return select_error(db, "SELECT ?3", json::array({1})); },
                      "db_select query error: Wrong number of parameters passed to query. Got 1, needed 3 | SQL: "
                      "SELECT ?3"},
        BridgeFailure{"select_row", nullptr,
                      [](Database& db) { return select_error(db, "SELECT abs(-9223372036854775807 - 1)"); },
                      "db_select row error: integer overflow"},
        BridgeFailure{"select_missing_table", nullptr, [](Database& db) { return select_error(db, "SELECT * FROM nope"); },
                      "db_select prepare error: no such table: nope | SQL: SELECT * FROM nope"},
        BridgeFailure{"select_deep_params", nullptr,
                      [](Database& db) { return select_error(db, "SELECT ?", json::array({deep_array(128)})); },
                      "JSON error: nesting deeper than 128 levels"},
        BridgeFailure{"execute_fk_pragma",
                      [](Database& db, const auto&) { deny(db, SQLITE_PRAGMA, "foreign_keys"); },
                      [](Database& db) { return execute_error(db, "DELETE FROM users"); },
                      "FK pragma error: not authorized"},
        BridgeFailure{"execute_unique", nullptr, [](Database& db) { return execute_error(db, UNIQUE_INSERT); },
                      "db_execute error: UNIQUE constraint failed: currencies.code | SQL: " + UNIQUE_INSERT},
        BridgeFailure{"execute_prepare", nullptr, [](Database& db) { return execute_error(db, "DELET FROM users"); },
                      "db_execute error: near \"DELET\": syntax error | SQL: DELET FROM users"},
        BridgeFailure{"execute_params", nullptr,
                      [](Database& db) { return execute_error(db, "DELETE FROM users WHERE id = ?", json::array({1, 2})); },
                      "db_execute error: Wrong number of parameters passed to query. Got 2, needed 1 | SQL: DELETE FROM "
                      "users WHERE id = ?"},
        BridgeFailure{"execute_select", nullptr, [](Database& db) { return execute_error(db, "SELECT 1"); },
                      "db_execute error: Execute returned results - did you mean to call query? | SQL: SELECT 1"},
        BridgeFailure{"execute_deep_params", nullptr,
                      [](Database& db) { return execute_error(db, "SELECT ?", json::array({deep_array(129)})); },
                      "JSON error: nesting deeper than 128 levels"},
        BridgeFailure{"batch_fk_pragma", [](Database& db, const auto&) { deny(db, SQLITE_PRAGMA, "foreign_keys"); },
                      [](Database& db) { return batch_error(db, {{"DELETE FROM users"}}); },
                      "FK pragma error: not authorized"},
        BridgeFailure{"batch_begin", [](Database& db, const auto&) { deny(db, SQLITE_TRANSACTION, "BEGIN"); },
                      [](Database& db) { return batch_error(db, {{"DELETE FROM users"}}); },
                      "Begin transaction error: not authorized"},
        BridgeFailure{"batch_statement", nullptr,
                      [](Database& db) { return batch_error(db, {{"DELETE FROM users"}, {"SELECT 1"}}); },
                      "Batch execute error: Execute returned results - did you mean to call query? | SQL: SELECT 1"},
        BridgeFailure{"batch_params", nullptr,
                      [](Database& db) { return batch_error(db, {{"DELETE FROM users WHERE id = ?", json::array()}}); },
                      "Batch execute error: Wrong number of parameters passed to query. Got 0, needed 1 | SQL: DELETE "
                      "FROM users WHERE id = ?"},
        BridgeFailure{"batch_commit",
                      [](Database&, const std::filesystem::path& file) {
                          // A deferred foreign key is checked at commit, not at the insert. The
                          // insert into child therefore succeeds and the failure surfaces in the
                          // batch's commit, the stage this case needs to reach.
                          RawDb(file).exec("CREATE TABLE parent (id TEXT PRIMARY KEY);"
                                           "CREATE TABLE child (p TEXT REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);");
                      },
                      [](Database& db) { return batch_error(db, {{"INSERT INTO child VALUES ('missing')"}}); },
                      "Transaction commit error: FOREIGN KEY constraint failed"},
        BridgeFailure{"batch_deep_params", nullptr,
                      [](Database& db) { return batch_error(db, {{"SELECT ?", json::array({deep_array(200)})}}); },
                      "JSON error: nesting deeper than 128 levels"},
        BridgeFailure{"count_unknown", nullptr, [](Database& db) { return error_of(db_count(db, "Users")); },
                      "Unknown table: Users"},
        BridgeFailure{"count_engine",
                      [](Database&, const std::filesystem::path& file) { RawDb(file).exec("DROP TABLE paymentsMade"); },
                      [](Database& db) { return error_of(db_count(db, "paymentsMade")); },
                      "db_count error for paymentsMade: no such table: paymentsMade"},
        BridgeFailure{"select_poisoned", [](Database& db, const auto&) { poison_for_tests(db); },
                      [](Database& db) { return select_error(db, "SELECT 1"); }, "Lock poisoned"},
        BridgeFailure{"execute_poisoned", [](Database& db, const auto&) { poison_for_tests(db); },
                      [](Database& db) { return execute_error(db, "DELETE FROM users"); }, "Lock poisoned"},
        BridgeFailure{"batch_poisoned", [](Database& db, const auto&) { poison_for_tests(db); },
                      [](Database& db) { return batch_error(db, {}); }, "Lock poisoned"},
        BridgeFailure{"count_poisoned", [](Database& db, const auto&) { poison_for_tests(db); },
                      [](Database& db) { return error_of(db_count(db, "users")); }, "Lock poisoned"},
        BridgeFailure{"count_unknown_before_poison", [](Database& db, const auto&) { poison_for_tests(db); },
                      [](Database& db) { return error_of(db_count(db, "nope")); }, "Unknown table: nope"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SqlBridge, StatementsPastTheirDeadlineAreStoppedWithoutATrace) {
    db->set_page_deadline(std::chrono::milliseconds(200));
    // The recursion has no limit, so a statement built on it ends only when it is stopped.
    const std::string endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) ";
    const std::string stopped = "the statement was stopped: it ran longer than 200 ms";
    // count(*) yields no row until its input ends, so the deadline has to interrupt a single
    // running step; checking the time between rows would not help.
    auto selected = db_select(*db, endless + "SELECT count(*) FROM c", json::array());
    ASSERT_FALSE(selected);
    EXPECT_EQ(selected.error(), "db_select row error: " + stopped);

    // The growing x gives each row a different id ('k1', 'k2' and so on), so no repeated id ends
    // the insert before the deadline does.
    const std::string fill = "INSERT INTO serviceCategories (id, name, createdAt) " + endless + "SELECT 'k' || x, 'n', 't' FROM c";
    auto executed = db_execute(*db, fill, json::array());
    ASSERT_FALSE(executed);
    EXPECT_EQ(executed.error(), "db_execute error: " + stopped + " | SQL: " + fill);

    const std::string insert = "INSERT INTO serviceCategories (id, name, createdAt) VALUES ('a', 'n', 't')";
    // The first insert finishes in time and the second is stopped, so this also checks that a
    // timeout rolls back the whole batch.
    auto batched = db_batch_execute(*db, {{insert}, {fill}});
    ASSERT_FALSE(batched);
    EXPECT_EQ(batched.error(), "Batch execute error: " + stopped + " | SQL: " + fill);
    // Covers both failed writes: neither the partial fill nor the batch's first row may remain.
    EXPECT_EQ(RawDb(file()).integer("SELECT COUNT(*) FROM serviceCategories"), 0);

    // Each statement has its own time; the connection serves on.
    EXPECT_EQ(execute(insert), 1);
    // The one row is the insert just made, and the answer shows that an interrupted connection can
    // still read and write.
    EXPECT_EQ(select("SELECT count(*) AS n FROM serviceCategories"), R"([{"n":1}])");
    EXPECT_FALSE(db->poisoned());
}

TEST_F(SqlBridge, TheProgramsOwnStatementsKeepNoPageRules) {
    // The bridge refuses to create a table. The script below uses the same connection, so a
    // restriction left on it after the call would make that script fail too.
    EXPECT_FALSE(db_execute(*db, "CREATE TABLE planted (x)", json::array()));
    auto guard = db->lock();
    ASSERT_TRUE(guard);
    // Schema work of the program itself (migrations, restores) is not refused afterwards.
    EXPECT_TRUE(execute_script(guard.value().handle(), "CREATE TABLE scratch (x); DROP TABLE scratch; VACUUM;"));
}

TEST_F(SqlBridge, FailedStatementsLeaveNoTrace) {
    EXPECT_FALSE(db_execute(*db, UNIQUE_INSERT, json::array()));
    auto guard = db->lock();
    ASSERT_TRUE(guard);
    // Nonzero means autocommit is on, so the failed insert left no transaction open on the
    // connection.
    EXPECT_NE(sqlite3_get_autocommit(guard.value().handle()), 0);
}

TEST_F(SqlBridge, DeepJsonFromThePageIsRefusedNotCrashing) {
    // Far deeper than any stack could dump recursively.
    std::string text = std::string(100000, '[') + std::string(100000, ']');
    // The brackets are balanced, so this is valid JSON and depth is the one reason to refuse it.
    // The refusal must come back as an error value instead of exhausting the stack.
    auto parsed = parse_json_capped(text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), "nesting deeper than 128 levels");
    // The limit is inclusive: 128 levels still parse.
    EXPECT_TRUE(parse_json_capped(nested(128)));
}

}  // namespace
}  // namespace zelvora::db
