// The page's SQL through the real zelvora-ipc program, as a hostile page would
// send it: what may never run, and what must still run and count right.

#include <gtest/gtest.h>

#include "app_test_support.h"
#include "ipc_driver_support.h"

namespace zelvora::app::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const json kNone = json::array();

// Tests build request lines with select(), execute() and batch() and send them together through
// run(), which checks the exit status and the number of replies. Each call of run() starts a new
// process on the same data_home, so a second call finds the database that the first one left.
class IpcPageSqlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::exists(kDriver)) << kDriver << " is not built"; }

    DriverRun run(const std::vector<std::string>& requests) {
        DriverRun result = run_driver(dir, kDriver, data_home, requests);
        // These are EXPECT checks because ASSERT macros return void and cannot be used in a
        // function with a result. Tests that index the replies therefore assert the count once
        // more.
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.replies().size(), requests.size()) << result.out.substr(0, 2000);
        return result;
    }

    static std::string select(const std::string& sql, const json& params = kNone) {
        return request("db_select", {{"sql", sql}, {"params", params}});
    }
    static std::string execute(const std::string& sql, const json& params = kNone) {
        return request("db_execute", {{"sql", sql}, {"params", params}});
    }
    static std::string batch(const std::vector<std::pair<std::string, json>>& statements) {
        json list = json::array();
        for (const auto& [sql, params] : statements) list.push_back(json::array({sql, params}));
        return request("db_batch_execute", {{"statements", list}});
    }

    // Every schema object, the temporary ones included, as one answer.
    static std::string schema() {
        // Sorting by type and then name lets two answers be compared as whole values, whatever
        // order the rows are stored in.
        return select("SELECT type, name, tbl_name, sql FROM sqlite_master UNION ALL "
                      "SELECT type, name, tbl_name, sql FROM sqlite_temp_master ORDER BY 1, 2");
    }

    TempDir dir;
    std::string data_home = (dir / "xdg").string();
    fs::path data_dir = dir / "xdg" / "com.norvixlabs.zelvora" / "Data";
};

struct Refused {
    std::string sql;
    std::string refusal;  // part of the error text
};

// ASSERT_EQ leaves only this helper, so the caller's loop goes on with the next reply. It has to
// come first: a successful reply has no error text, and reading one from it would throw.
void expect_refused(const json& reply, const std::string& refusal, const std::string& what) {
    ASSERT_EQ(reply["ok"], false) << what << ": " << reply;
    EXPECT_NE(reply["error"].get<std::string>().find(refusal), std::string::npos) << what << ": " << reply;
}

TEST_F(IpcPageSqlTest, SchemaChangesAreRefusedThroughEveryCommand) {
    // Each text must occur in the error. The one for ANALYZE is shorter and leaves open what the
    // refusal names.
    const Refused cases[] = {
        {"DROP TABLE customers", "DROP TABLE is not allowed"},
        {"ALTER TABLE customers RENAME TO customers_old", "ALTER TABLE is not allowed"},
        {"ALTER TABLE customers RENAME COLUMN name TO fullName", "ALTER TABLE is not allowed"},
        {"ALTER TABLE customers DROP COLUMN notes", "ALTER TABLE is not allowed"},
        {"ALTER TABLE customers ADD COLUMN planted TEXT", "ALTER TABLE is not allowed"},
        {"CREATE TABLE planted (x)", "CREATE TABLE is not allowed"},
        {"CREATE TABLE planted AS SELECT * FROM users", "CREATE TABLE is not allowed"},
        {"CREATE TEMP TABLE planted (x)", "CREATE TEMP TABLE is not allowed"},
        {"CREATE VIEW everyone AS SELECT * FROM customers", "CREATE VIEW is not allowed"},
        {"CREATE TEMP VIEW everyone AS SELECT * FROM customers", "CREATE TEMP VIEW is not allowed"},
        {"CREATE TRIGGER wipe AFTER INSERT ON auditLogs BEGIN DELETE FROM users; END",
         "CREATE TRIGGER is not allowed"},
        {"CREATE TEMP TRIGGER wipe AFTER INSERT ON auditLogs BEGIN DELETE FROM users; END",
         "CREATE TEMP TRIGGER is not allowed"},
        {"CREATE INDEX planted ON customers(notes)", "CREATE INDEX is not allowed"},
        {"DROP INDEX idx_auditLogs_timestamp", "DROP INDEX is not allowed"},
        {"CREATE VIRTUAL TABLE planted USING fts4(x)", "CREATE VIRTUAL TABLE is not allowed"},
        {"ANALYZE", "is not allowed"},
        {"REINDEX customers", "REINDEX is not allowed"},
    };
    std::vector<std::string> requests = {schema()};
    for (const auto& c : cases) {
        requests.push_back(execute(c.sql));
        requests.push_back(select(c.sql));
        // Here the statement stands second, behind a harmless SAVEPOINT, so checking only the
        // first statement of a batch would not be enough.
        requests.push_back(batch({{"SAVEPOINT s", kNone}, {c.sql, kNone}, {"RELEASE s", kNone}}));
    }
    // The schema is read again in the same process, because temporary tables, views and triggers
    // vanish with their connection and a new start could not show them.
    requests.push_back(schema());
    // This insert is what the two "wipe" triggers above wait for: had one been created, it would
    // now delete the users, whom the second run counts.
    requests.push_back(execute("INSERT INTO auditLogs (id, action, entityType, entityId, entityLabel, timestamp) "
                               "VALUES ('a1', 'create', 'customer', 'c1', 'n', 't')"));
    const auto replies = run(requests).replies();
    ASSERT_EQ(replies.size(), requests.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Door 0 is db_execute, 1 is db_select and 2 is db_batch_execute, so the batch of case 2
        // is answered at 1 + 3 * 2 + 2 = 9.
        for (std::size_t door = 0; door < 3; ++door)
            expect_refused(replies[1 + 3 * i + door], cases[i].refusal, cases[i].sql + " via door " + std::to_string(door));
    }
    // Seventeen cases make this 1 + 51 = 52, the place of the second schema answer.
    const std::size_t after = 1 + 3 * std::size(cases);
    // Checked before the comparison, which two equal errors would pass as well.
    ASSERT_EQ(replies[0]["ok"], true) << replies[0];
    EXPECT_EQ(replies[after], replies[0]) << "the schema is as the program made it";
    EXPECT_EQ(replies[after + 1], json::parse(R"({"ok": true, "value": 1})")) << "no trigger was planted";

    // A new start finds the same schema and every user.
    const auto again = run({schema(), request("db_count", {{"table", "users"}})}).replies();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0], replies[0]);
    EXPECT_EQ(again[1], json::parse(R"({"ok": true, "value": 1})"));
}

TEST_F(IpcPageSqlTest, EngineHooksVirtualTablesAndSettingPragmasAreRefused) {
    const std::vector<std::pair<std::string, Refused>> cases = {
        {select("SELECT hex(fts3_tokenizer('simple')) AS address"), {"", "function fts3_tokenizer is not allowed"}},
        // The crash: a tokenizer at an address of the page's choosing, then a table that uses it.
        {select("SELECT fts3_tokenizer('evil', ?1)", json::array({"AAAAAAAA"})),
         {"", "function fts3_tokenizer is not allowed"}},
        {execute("CREATE VIRTUAL TABLE t USING fts3(tokenize=evil)"), {"", "CREATE VIRTUAL TABLE is not allowed"}},
        {select("SELECT FTS3_Tokenizer('simple') AS a"), {"", "function fts3_tokenizer is not allowed"}},
        {select("SELECT load_extension('/tmp/none.so') AS a"), {"", "function load_extension is not allowed"}},
        {select("SELECT sqlite_compileoption_get(0) AS a"), {"", "is not allowed"}},
        {select("SELECT * FROM dbstat"), {"", "virtual table dbstat is not allowed"}},
        {select("SELECT * FROM sqlite_stmt"), {"", "virtual table sqlite_stmt is not allowed"}},
        {select("SELECT * FROM json_each('[1,2]')"), {"", "virtual table json_each is not allowed"}},
        // Table-valued pragmas follow the pragma rule.
        {select("SELECT * FROM pragma_optimize"), {"", "PRAGMA optimize is not allowed"}},
        {select("SELECT * FROM Pragma_Optimize(65538)"), {"", "PRAGMA optimize is not allowed"}},
        {batch({{"DELETE FROM auditLogs WHERE id IN (SELECT * FROM pragma_optimize)", kNone}}),
         {"", "PRAGMA optimize is not allowed"}},
    };
    std::vector<std::string> requests;
    for (const auto& c : cases) requests.push_back(c.first);
    // What plain queries need still works.
    requests.push_back(select("SELECT count(*) AS n, max(cid) AS last FROM pragma_table_info('customers')"));
    // The argument 3 caps the number of problems listed; a sound database gives the single row
    // "ok", so the join has one row.
    requests.push_back(select("SELECT * FROM pragma_journal_mode JOIN pragma_quick_check(3)"));
    // The length is 19 at any time of day, as a date of 10 characters, a space and a time of 8
    // make it up. json_extract is an ordinary function and allowed, although the virtual table
    // json_each is refused.
    requests.push_back(select("SELECT length(datetime('now')) AS n, upper('a') || lower('B') AS t, "
                              "json_extract('{\"a\":2}', '$.a') AS j, coalesce(NULL, 3) AS c"));
    const auto replies = run(requests).replies();
    ASSERT_EQ(replies.size(), requests.size());
    for (std::size_t i = 0; i < cases.size(); ++i) expect_refused(replies[i], cases[i].second.refusal, cases[i].first);
    const std::size_t ok = cases.size();
    // cid counts from 0, so 24 columns end at 23; a column added to customers changes both
    // numbers.
    EXPECT_EQ(replies[ok]["value"], json::parse(R"([{"last": 23, "n": 24}])")) << replies[ok];
    EXPECT_EQ(replies[ok + 1]["value"], json::parse(R"([{"journal_mode": "wal", "quick_check": "ok"}])"))
        << replies[ok + 1];
    EXPECT_EQ(replies[ok + 2]["value"], json::parse(R"([{"c": 3, "j": 2, "n": 19, "t": "Ab"}])")) << replies[ok + 2];
}

TEST_F(IpcPageSqlTest, VacuumIsRefusedWhateverComesBeforeIt) {
    const std::string copy = (dir / "copy.sqlite").string();
    // The first three forms put empty statements or comments in front, which a check of the first
    // word alone would miss. The last two start with VACUUM but compute the file name with a
    // function and a subquery.
    const std::vector<std::string> forms = {
        ";VACUUM INTO ?",
        "/**/;; VACUUM INTO ?",
        "-- a note\n;\n  vacuum into ?",
        "VACUUM main INTO lower(?)",
        "VACUUM INTO (SELECT ? FROM pragma_table_info('users') LIMIT 1)",
    };
    std::vector<std::string> requests;
    for (const auto& sql : forms) {
        requests.push_back(execute(sql, json::array({copy})));
        requests.push_back(select(sql, json::array({copy})));
        requests.push_back(batch({{sql, json::array({copy})}}));
    }
    requests.push_back(execute(";VACUUM"));
    requests.push_back(select("/* */ ; VACUUM"));
    const auto replies = run(requests).replies();
    ASSERT_EQ(replies.size(), requests.size());
    for (std::size_t i = 0; i < replies.size(); ++i) expect_refused(replies[i], "VACUUM is not allowed", requests[i]);
    EXPECT_FALSE(fs::exists(copy)) << "no copy was written";
}

TEST_F(IpcPageSqlTest, RowsRolledBackToASavepointAreNotCounted) {
    const std::string insert =
        "INSERT INTO serviceCategories (id, name, createdAt) VALUES (?, 'n', '2025-01-01T00:00:00.000Z')";
    // The ids k1 to k7 are each used once, so the list read at the end tells which inserts stayed.
    const auto row = [&](const char* id) { return std::pair<std::string, json>{insert, json::array({id})}; };
    // With no WHERE this touches all nine rules. SQLite counts a row that an UPDATE matches even
    // if its value stays the same, so running it again counts nine again.
    const std::pair<std::string, json> all_rules = {"UPDATE notificationRules SET active = 0", kNone};
    const auto plain = [](const char* sql) { return std::pair<std::string, json>{sql, kNone}; };
    // ROLLBACK TO undoes the work but leaves its savepoint open, so a RELEASE can still follow. In
    // the second case k1 and k2 stay and the nine updates go, which gives 2. In the third the
    // rollback reaches only the inner X, so k3 and k4 stay. In the fourth, releasing b merely
    // hands k6 to a, so rolling back to a removes k5 and k6 and only k7 counts.
    const struct {
        std::vector<std::pair<std::string, json>> statements;
        int changed;
    } cases[] = {
        // Nothing stays: the nine rules four times over, all rolled back.
        {{plain("SAVEPOINT a"), all_rules, all_rules, all_rules, all_rules, plain("ROLLBACK TO a"), plain("RELEASE a")}, 0},
        {{row("k1"), plain("SAVEPOINT a"), row("k2"), plain("SAVEPOINT b"), all_rules, plain("ROLLBACK TO b"),
          plain("RELEASE a")},
         2},
        // Names match without regard to case; the newest of two equal names is the one rolled back to.
        {{plain("SAVEPOINT Outer"), row("k3"), plain("SAVEPOINT x"), row("k4"), plain("SAVEPOINT X"), all_rules,
          plain("rollback transaction to savepoint x"), plain("RELEASE outer")},
         2},
        // Rolling back to an outer savepoint drops the inner ones with their rows.
        {{plain("SAVEPOINT a"), row("k5"), plain("SAVEPOINT b"), row("k6"), plain("RELEASE b"), plain("ROLLBACK TO a"),
          row("k7"), plain("RELEASE a")},
         1},
        // A statement that changes no row after one that did counts nothing.
        {{all_rules, plain("SAVEPOINT c"), plain("RELEASE c")}, 9},
    };
    std::vector<std::string> requests;
    for (const auto& c : cases) requests.push_back(batch(c.statements));
    requests.push_back(select("SELECT group_concat(id, ',') AS ids FROM (SELECT id FROM serviceCategories ORDER BY id)"));
    const auto replies = run(requests).replies();
    ASSERT_EQ(replies.size(), requests.size());
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(replies[i], (json{{"ok", true}, {"value", cases[i].changed}})) << "case " << i;
    // k5 and k6 are absent, as the fourth case rolled them back; the stored rows agree with the
    // counts.
    EXPECT_EQ(replies[std::size(cases)]["value"], json::parse(R"([{"ids": "k1,k2,k3,k4,k7"}])"));
}

TEST_F(IpcPageSqlTest, AStatementPastItsDeadlineIsStoppedAndServingGoesOn) {
    // The recursion has no end condition and count(*) gives no row before its input ends, so only
    // the deadline can stop this. The test therefore takes at least the 10 s named in the error.
    const auto replies = run({select("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                     "SELECT count(*) AS n FROM c"),
                              request("db_count", {{"table", "users"}})})
                             .replies();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0], (json{{"ok", false},
                                {"error", "db_select row error: the statement was stopped: it ran longer than 10 s"}}));
    EXPECT_EQ(replies[1], json::parse(R"({"ok": true, "value": 1})"));
}

}  // namespace
}  // namespace zelvora::app::testing
