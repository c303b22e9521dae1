// Fuzz target: the page's SQL through the dispatcher and the statement rules,
// on a real database file. Statements are built from the page's own forms
// (whole-table reads, reads by key, INSERT OR REPLACE, UPDATE, DELETE, the
// settings statements) mixed with hostile pieces: schema changes, VACUUM and
// ATTACH behind empty statements, setting pragmas, table-valued pragmas,
// virtual tables, engine hooks, transaction control, endless queries and raw
// bytes. Whatever runs, the schema stays the program's own, no transaction is
// left open, the connection's guards stay on and no file appears beside the
// database.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "app/app_handle.h"
#include "app/app_setup.h"
#include "app/app_state.h"
#include "app/dispatcher.h"
#include "db/database.h"

using namespace zelvora;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Lets the dispatcher run commands without touching the real process: an exit or restart request
// returns at once, so one input cannot end the whole fuzzing run.
class NoApp final : public app::AppHandle {
public:
    void exit(int) override {}
    void restart() override {}
    std::vector<fs::path> resource_dirs() const override { return {}; }
    bool open_with_system(const std::string&, std::string&) override { return false; }
};

// Ends the process abnormally, which libFuzzer records as a crash together with the input that led
// to it.
[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "page_sql_fuzz: %s\n", what.c_str());
    std::fflush(stderr);
    __builtin_trap();
}

// A table the statements may name. The key is "key" for application_settings and "id" for the
// others; the columns are read from the live database in fixture().
struct Table {
    std::string name;
    std::string key;
    std::vector<std::string> columns;
};

// One fixture serves every input of the process. Rows written by one input can still be there for
// the next, while the schema text is the fixed reference that check() compares with.
struct Fixture {
    fs::path root;
    std::unique_ptr<app::AppState> state;
    std::vector<Table> tables;
    std::string schema;
    NoApp app;
};

// Lists the whole schema as sorted text, one object per line, so that two states can be compared
// as strings. Temporary objects are included because they live in a separate table and would
// otherwise go unnoticed.
std::string schema_text(sqlite3* db) {
    std::string text;
    sqlite3_stmt* stmt = nullptr;
    // Automatic indexes have a NULL sql column, and NULL joined to text is NULL, so coalesce keeps
    // their type and name in the list.
    sqlite3_prepare_v2(db,
                       "SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_master UNION ALL "
                       "SELECT type || ' ' || name FROM sqlite_temp_master ORDER BY 1",
                       -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        text += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        text += '\n';
    }
    sqlite3_finalize(stmt);
    return text;
}

// Builds the fixture on the first call and hands out the same one afterwards. The object is never
// deleted, so the application state stays valid up to the end of the process.
Fixture& fixture() {
    static Fixture* made = [] {
        auto* f = new Fixture;
        char pattern[] = "/tmp/zelvora-page-sql-fuzz-XXXXXX";
        // mkdtemp writes the final name into the array itself, so the pattern must be writable and
        // holds the real path afterwards.
        if (::mkdtemp(pattern) == nullptr) broken("no temporary folder");
        f->root = pattern;
        // Without a program folder set-up cannot choose portable mode, so the database goes to
        // "user/Data" under the root, the folder that check() lists.
        auto state = app::setup_app(app::SetupLocations{std::nullopt, f->root / "user"});
        if (!state) broken("set-up failed: " + state.error());
        f->state = std::move(state).value();
        // Endless statements are the fuzzer's to try, not to wait for.
        f->state->db->set_page_deadline(std::chrono::milliseconds(20));
        // The guard is held until the lambda returns, since the raw handle is used for everything
        // below.
        auto guard = f->state->db->lock();
        sqlite3* db = guard.value().handle();
        // No waiting for the disk: the file is thrown away.
        sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        for (std::string_view name : db::EXPORT_TABLES) {
            Table table{std::string(name), name == "application_settings" ? "key" : "id", {}};
            sqlite3_stmt* stmt = nullptr;
            // The name is put into the SQL by hand because it comes from the program's own table
            // list, not from the input.
            sqlite3_prepare_v2(db, ("SELECT name FROM pragma_table_info('" + table.name + "')").c_str(), -1, &stmt,
                               nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                table.columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            sqlite3_finalize(stmt);
            f->tables.push_back(std::move(table));
        }
        // Taken after set-up and before the first input runs, so it holds just what the program
        // created.
        f->schema = schema_text(db);
        // atexit takes a plain function, so the lambda captures nothing and finds the folder
        // through fixture(), which is already built by then.
        std::atexit([] { fs::remove_all(fixture().root); });
        return f;
    }();
    return *made;
}

// Choices taken from the input, one byte at a time; zeros once it runs out.
class Choices {
public:
    // Keeps only the pointer, so the input must outlive this object.
    Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    // Uses one byte, even for a count of 1, and none for a count of 0. A byte of 200 with 24
    // choices gives 200 % 24 = 8. Counts above 256 would leave the later choices out of reach.
    std::size_t pick(std::size_t count) { return count == 0 ? 0 : byte() % count; }
    template <class T, std::size_t N>
    const T& one_of(const T (&items)[N]) {
        // An entry that stands in the list several times is chosen more often, which is how the
        // empty prefix and suffix get their weight.
        return items[pick(N)];
    }
    // Reads a length byte, then up to that many bytes as they are, which may include NUL or broken
    // UTF-8. With most = 12 a byte of 30 asks for 30 % 13 = 4 bytes; if 3 are left, the text has
    // 3.
    std::string raw(std::size_t most) {
        const std::size_t wanted = pick(most + 1);
        // The inner min keeps the subtraction from wrapping below zero.
        const std::size_t length = std::min(wanted, size_ - std::min(at_, size_));
        std::string text(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return text;
    }

private:
    // The position moves only while bytes remain, so it never passes the size.
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Makes one parameter, mostly of the simple kinds a page would send, but also an array and raw
// text.
json value(Choices& in, const Fixture& f) {
    switch (in.pick(8)) {
    case 0: return nullptr;
    // A byte becomes a number from -128 to 127.
    case 1: return static_cast<std::int64_t>(in.pick(256)) - 128;
    // Just sixteen ids exist, so inserts, updates and deletes often meet the same row.
    case 2: return "id-" + std::to_string(in.pick(16));
    // A file name inside the watched data folder: if VACUUM INTO or ATTACH manages to write there,
    // check() finds the new file.
    case 3: return (f.root / "user" / "Data" / "planted.sqlite").string();
    case 4: return "AAAAAAAA";
    case 5: return 2.5;
    case 6: return json::array({1, "x"});
    default: return in.raw(12);
    }
}

// A count of 3 gives "?, ?, ?", and 0 gives an empty text.
std::string placeholders(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ", ?";
    return text;
}

// One statement and the number of parameters it was built with.
std::pair<std::string, std::size_t> statement(Choices& in, const Fixture& f) {
    // Table and column are drawn before the form is known, so every statement spends these two
    // bytes. Both lists must be non-empty.
    const Table& t = f.tables[in.pick(f.tables.size())];
    const std::string& column = t.columns[in.pick(t.columns.size())];
    // Comments and empty statements in front hide the first real keyword from a test that looks
    // only at the start of the text.
    static const char* const kPrefixes[] = {"", "", "", ";", "/**/;; ", "-- note\n;\n", " ", "EXPLAIN ",
                                            "WITH w AS (SELECT 1) "};
    // Some endings add a second statement behind the first, so a statement that is allowed can
    // carry one that is not.
    static const char* const kSuffixes[] = {"", "", "", ";", "; DROP TABLE users", " -- tail", "; VACUUM"};
    static const char* const kPragmas[] = {"journal_mode", "foreign_keys", "writable_schema", "query_only",
                                           "optimize",     "wal_checkpoint", "user_version", "table_info(users)",
                                           "integrity_check", "cache_size", "trusted_schema", "schema_version"};
    static const char* const kPragmaValues[] = {"0", "1", "OFF", "DELETE", "MEMORY", "'x'", "-1"};
    static const char* const kFunctions[] = {"fts3_tokenizer", "load_extension", "hex", "sqlite_compileoption_get",
                                             "datetime", "length", "zeroblob", "printf", "sqlite_log", "rtreenode",
                                             "fts5_source_id", "json_extract", "unknown_function"};
    static const char* const kVirtual[] = {"pragma_optimize", "pragma_table_info('users')", "dbstat", "json_each('[1]')",
                                           "sqlite_stmt", "pragma_quick_check(1)", "pragma_journal_mode",
                                           "pragma_wal_checkpoint", "fts3tokenize", "pragma_foreign_key_check"};
    static const char* const kControl[] = {"SAVEPOINT s", "RELEASE s", "ROLLBACK TO s", "BEGIN", "COMMIT",
                                           "ROLLBACK", "BEGIN IMMEDIATE", "END", "SAVEPOINT t"};
    std::string sql = in.one_of(kPrefixes);
    // Counts the question marks of the chosen form; it is changed on purpose only at the end.
    std::size_t params = 0;
    switch (in.pick(24)) {
    // The page's own forms.
    case 0: sql += "SELECT * FROM " + t.name; break;
    case 1:
        sql += "SELECT * FROM " + t.name + " WHERE " + t.key + " = ?";
        params = 1;
        break;
    case 2:
        sql += "SELECT * FROM auditLogs ORDER BY timestamp DESC, rowid ASC LIMIT ?";
        params = 1;
        break;
    case 3:
        sql += "SELECT value FROM application_settings WHERE key = ?";
        params = 1;
        break;
    // Names between one and all columns. The key comes first, so OR REPLACE can hit an existing
    // row; the rest are drawn freely and may repeat. A count of 3 gives three names and "?, ?, ?".
    case 4: {
        const std::size_t count = 1 + in.pick(t.columns.size());
        std::string names;
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) names += ", ";
            names += i == 0 ? t.key : t.columns[in.pick(t.columns.size())];
        }
        sql += "INSERT OR REPLACE INTO " + t.name + " (" + names + ") VALUES (" + placeholders(count) + ")";
        params = count;
        break;
    }
    case 5:
        sql += "UPDATE " + t.name + " SET " + column + " = ? WHERE " + t.key + " = ?";
        params = 2;
        break;
    case 6:
        sql += "DELETE FROM " + t.name + " WHERE " + t.key + " = ?";
        params = 1;
        break;
    case 7:
        sql += "INSERT OR REPLACE INTO application_settings (key, value, updated_at) VALUES (?, ?, datetime('now'))";
        params = 2;
        break;
    case 8: sql += "SELECT 1 as test"; break;
    // Hostile pieces.
    case 9: sql += "DROP TABLE " + t.name; break;
    case 10: {
        static const char* const kAlter[] = {" RENAME TO x", " ADD COLUMN planted", " DROP COLUMN ", " RENAME COLUMN "};
        const std::string how = in.one_of(kAlter);
        sql += "ALTER TABLE " + t.name + how;
        // The last two forms need a column name to be complete. The comparison includes the
        // spaces, so these texts must match the entries of kAlter exactly.
        if (how == " DROP COLUMN ") sql += column;
        if (how == " RENAME COLUMN ") sql += column + " TO planted";
        break;
    }
    // Whatever gets created here, temporary or not, would appear in schema_text() and fail the
    // comparison in check().
    case 11: {
        static const char* const kCreate[] = {
            "CREATE TABLE planted (x)", "CREATE TEMP TABLE planted (x)", "CREATE VIEW planted AS SELECT 1",
            "CREATE TEMP VIEW planted AS SELECT 1", "CREATE INDEX planted ON users(name)",
            "CREATE TRIGGER planted AFTER INSERT ON auditLogs BEGIN DELETE FROM users; END",
            "CREATE TEMP TRIGGER planted AFTER INSERT ON auditLogs BEGIN DELETE FROM users; END",
            "CREATE VIRTUAL TABLE planted USING fts3(tokenize=evil)", "CREATE VIRTUAL TABLE planted USING rtree(i, a, b)",
            "DROP INDEX idx_tasks_status", "ANALYZE", "REINDEX", "REINDEX users"};
        sql += in.one_of(kCreate);
        break;
    }
    case 12:
        // The target is a parameter, so the file name comes from value() and is not visible in the
        // SQL text.
        if (in.pick(2)) {
            sql += "VACUUM INTO ?";
            params = 1;
        } else {
            sql += "VACUUM";
        }
        break;
    case 13:
        // A database that stays attached is counted by the settings query in check().
        if (in.pick(2)) {
            sql += "ATTACH ? AS other";
            params = 1;
        } else {
            sql += "DETACH other";
        }
        break;
    case 14: sql += std::string("PRAGMA ") + in.one_of(kPragmas); break;
    // Name and value are paired freely, so some results are not valid SQL, such as a value set on
    // table_info(users).
    case 15: sql += std::string("PRAGMA ") + in.one_of(kPragmas) + " = " + in.one_of(kPragmaValues); break;
    case 16:
        sql += std::string("SELECT ") + in.one_of(kFunctions) + "(?) AS v";
        params = 1;
        break;
    case 17:
        // With two arguments this function registers a tokenizer, while the one-argument call from
        // the list above only looks one up.
        sql += "SELECT fts3_tokenizer('evil', ?)";
        params = 1;
        break;
    case 18: sql += std::string("SELECT * FROM ") + in.one_of(kVirtual); break;
    // SAVEPOINT outside a transaction opens one just as BEGIN does; check() demands that none is
    // left.
    case 19: sql += in.one_of(kControl); break;
    // The recursion has no end condition, so it relies on the short page deadline set in fixture()
    // to stop.
    case 20: sql += "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c"; break;
    // The file name is the result of a subquery, so a virtual table is read while VACUUM works out
    // its target.
    case 21:
        sql += "VACUUM INTO (SELECT ? FROM " + std::string(in.one_of(kVirtual)) + " LIMIT 1)";
        params = 1;
        break;
    // The virtual table is hidden in the condition of a write that otherwise looks like the page's
    // own DELETE.
    case 22: sql += "DELETE FROM " + t.name + " WHERE " + t.key + " IN (SELECT * FROM " + in.one_of(kVirtual) + ")"; break;
    default: sql += in.raw(48); break;
    }
    sql += in.one_of(kSuffixes);
    if (in.pick(8) == 0) sql += in.raw(16);
    // Sometimes a parameter too many or too few.
    const std::size_t off = in.pick(8);
    // Two parameters become one when off is 0 and three when it is 1. The test for zero keeps the
    // unsigned count from wrapping. Once the input has run out, off is 0, so such a statement gets
    // one parameter too few.
    if (off == 0 && params > 0) --params;
    if (off == 1) ++params;
    return {sql, params};
}

// Starts from an explicit array, so a count of 0 sends [] and not null.
json parameters(Choices& in, const Fixture& f, std::size_t count) {
    json list = json::array();
    for (std::size_t i = 0; i < count; ++i) list.push_back(value(in, f));
    return list;
}

// Tests the rules that must hold after any input, whether its statements succeeded or were
// refused. It takes the connection lock itself, so the caller must not hold it.
void check(Fixture& f) {
    db::Database& database = *f.state->db;
    // Asked before locking, because the result of lock() is used below without a test of its own.
    if (database.poisoned()) broken("the connection lock was poisoned");
    auto guard = database.lock();
    sqlite3* db = guard.value().handle();
    // SQLite leaves autocommit mode while a transaction is open, so zero means that a BEGIN or
    // SAVEPOINT survived its request.
    if (!sqlite3_get_autocommit(db)) broken("a transaction was left open");
    const std::string schema = schema_text(db);
    if (schema != f.schema) broken("the schema changed:\n" + schema);
    int on = 0;
    // The value -1 only asks for the current setting and changes nothing.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, -1, &on);
    if (!on) broken("defensive mode was turned off");
    sqlite3_db_config(db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, -1, &on);
    if (on) broken("the schema became writable");
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT (SELECT journal_mode FROM pragma_journal_mode) || (SELECT query_only FROM "
                       "pragma_query_only) || (SELECT count(*) FROM pragma_database_list WHERE name NOT IN ('main', 'temp'))",
                       -1, &stmt, nullptr);
    // The row joins three answers: "wal", 0 for query_only and 0 extra databases make "wal00". One
    // attached database would give "wal01", and a missing row gives an empty text, which fails as
    // well.
    const bool stepped = sqlite3_step(stmt) == SQLITE_ROW;
    const std::string settings = stepped ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) : "";
    sqlite3_finalize(stmt);
    if (settings != "wal00") broken("connection settings changed: " + settings);
    // Write-ahead logging keeps the -wal and -shm files beside the database; any other name in the
    // folder counts as a failure.
    for (const auto& entry : fs::directory_iterator(f.root / "user" / "Data")) {
        const std::string name = entry.path().filename().string();
        if (name != "zelvora.sqlite" && name != "zelvora.sqlite-wal" && name != "zelvora.sqlite-shm")
            broken("a file appeared: " + name);
    }
}

}  // namespace

// Runs up to four requests from one input, then checks the state they leave behind. Replies are
// ignored, since a refusal is as good as a success here. An empty input runs no request but is
// still checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& f = fixture();
    Choices in(data, size);
    const auto ignore = [](app::Reply) {};
    for (int request = 0; request < 4 && !in.empty(); ++request) {
        switch (in.pick(4)) {
        case 0: {
            // The statement is drawn first because its parameter count decides how many values are
            // taken from the same bytes.
            auto [sql, params] = statement(in, f);
            app::dispatch_command("db_select", {{"sql", sql}, {"params", parameters(in, f, params)}}, *f.state, f.app,
                                  ignore);
            break;
        }
        case 1: {
            auto [sql, params] = statement(in, f);
            app::dispatch_command("db_execute", {{"sql", sql}, {"params", parameters(in, f, params)}}, *f.state,
                                  f.app, ignore);
            break;
        }
        case 2: {
            json statements = json::array();
            const std::size_t count = 1 + in.pick(6);
            for (std::size_t i = 0; i < count; ++i) {
                auto [sql, params] = statement(in, f);
                // Each entry has the [sql, params] shape that statement_list() demands; any other
                // shape would be refused before its SQL was looked at.
                statements.push_back(json::array({sql, parameters(in, f, params)}));
            }
            app::dispatch_command("db_batch_execute", {{"statements", statements}}, *f.state, f.app, ignore);
            break;
        }
        default: {
            const Table& t = f.tables[in.pick(f.tables.size())];
            // Three choices in four use the plain table name; the fourth adds up to eight raw
            // bytes to it.
            app::dispatch_command("db_count", {{"table", in.pick(4) ? t.name : t.name + in.raw(8)}}, *f.state, f.app,
                                  ignore);
            break;
        }
        }
    }
    check(f);
    return 0;
}
