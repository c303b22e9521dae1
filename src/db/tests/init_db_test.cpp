// Opening a database file: schema, migrations, seed rows and every failure of the opening steps.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db/database.h"
#include "db/recovery.h"
#include "db/schema.h"
#include "db/settings.h"
#include "db_test_support.h"

namespace zelvora::db {
namespace {

using testing::Faults;
using testing::InjectFaults;
using testing::RawDb;
using testing::TempDir;

// In creation order, because the test reads sqlite_master by rowid. A table added in the middle of
// the schema has to be added at the same place here.
const std::vector<std::string> EXPECTED_TABLES = {
    "schema_version",     "customers",          "serviceCategories",     "serviceDefinitions",
    "customerServices",   "serviceCycles",      "tasks",                 "currencies",
    "financialObligations", "paymentsReceived", "paymentAllocations",    "companyPayables",
    "paymentsMade",       "notificationRules",  "notificationInstances", "messageTemplates",
    "communicationLogs",  "auditLogs",          "exchangeRateHistory",   "users",
    "application_settings",
};

// Also in creation order. Indexes that SQLite makes by itself for primary keys and UNIQUE columns
// are not listed; the query filters them out by name.
const std::vector<std::string> EXPECTED_INDEXES = {
    "idx_customers_customerCode_status",        "idx_customerServices_customerId",
    "idx_customerServices_serviceDefinitionId", "idx_customerServices_status",
    "idx_customerServices_endDate",             "idx_customerServices_composite",
    "idx_serviceCycles_customerServiceId",      "idx_tasks_customerId",
    "idx_tasks_customerServiceId",              "idx_tasks_status",
    "idx_tasks_dueDate",                        "idx_tasks_composite",
    "idx_financialObligations_customerId",      "idx_financialObligations_status",
    "idx_financialObligations_dueDate",         "idx_financialObligations_currencyCode",
    "idx_financialObligations_composite",       "idx_paymentsReceived_customerId",
    "idx_paymentAllocations_paymentId",         "idx_paymentAllocations_obligationId",
    "idx_companyPayables_status",               "idx_companyPayables_dueDate",
    "idx_companyPayables_currencyCode",         "idx_paymentsMade_payableId",
    "idx_notificationInstances_uniqueKey",      "idx_notificationInstances_status",
    "idx_notificationInstances_composite",      "idx_communicationLogs_customerId",
    "idx_auditLogs_action",                     "idx_auditLogs_timestamp",
    "idx_exchangeRateHistory_pair",             "idx_exchangeRateHistory_date",
};

// Runs the sqlite3 command-line tool's .dump when it is installed, else an SQL walk of the file.
std::string dump_file(const std::filesystem::path& file) {
    // The shell returns 0 when the tool is found. Both dumps that a test compares are made in the
    // same way, so it does not matter that the two ways may format differently.
    if (std::system("command -v sqlite3 >/dev/null 2>&1") == 0) {
        // Single quotes keep a path with blanks in it one argument for the shell.
        std::string command = "sqlite3 '" + file.string() + "' .dump";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
            pclose(pipe);
            return out;
        }
    }
    // Reached when the tool is not installed or the pipe could not be opened.
    return RawDb(file).dump();
}

// Removes an environment variable for the lifetime of the object and puts the earlier state back
// at the end, so tests neither depend on the caller's environment nor change it for later tests.
class UnsetEnv {
public:
    explicit UnsetEnv(const char* name) : name_(name) {
        // The value is copied before the variable is removed, because the pointer from getenv need
        // not stay valid after that.
        if (const char* v = std::getenv(name)) saved_ = v;
        unsetenv(name);
    }
    ~UnsetEnv() {
        if (saved_) setenv(name_, saved_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object.
    const char* name_;
    // No value means the variable was not set, which differs from being set to an empty text.
    std::optional<std::string> saved_;
};

TEST(InitDb, FreshFileGetsFullSchemaSeedsAndWal) {
    UnsetEnv no_pin(FIRST_OWNER_PIN_ENV);
    TempDir dir;
    auto db = testing::open_db(dir / "zelvora.sqlite");
    ASSERT_TRUE(db);
    {
        // The inner block releases the lock and ends all use of the handle before the file is
        // opened a second time below.
        auto guard = db->lock();
        ASSERT_TRUE(guard);
        sqlite3* h = guard.value().handle();
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(h, "PRAGMA journal_mode", -1, &stmt, nullptr);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
        sqlite3_finalize(stmt);
        // foreign_keys is a setting of each connection and is not stored in the file, so it has to
        // be asked on the database's own handle; a raw connection would give its own answer.
        sqlite3_prepare_v2(h, "PRAGMA foreign_keys", -1, &stmt, nullptr);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
        sqlite3_finalize(stmt);
    }

    RawDb raw(dir / "zelvora.sqlite");
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"), EXPECTED_TABLES);
    // Index rows made for UNIQUE constraints are named sqlite_autoindex and are left out, so only
    // indexes created by a statement are compared.
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex%' "
                         "ORDER BY rowid"),
              EXPECTED_INDEXES);
    // Uniqueness comes from column constraints alone, even for the index with uniqueKey in its
    // name. The automatic indexes have no SQL text, so LIKE does not match them.
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql LIKE 'CREATE UNIQUE%'"),
              0);
    // Enforcement is switched on, but no table declares a foreign key, so the engine does not stop
    // a row from pointing at an id that does not exist.
    for (const auto& table : EXPECTED_TABLES)
        EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM pragma_foreign_key_list('" + table + "')"), 0) << table;

    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM currencies"), 2);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM messageTemplates"), 5);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM notificationRules"), 9);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM users"), 1);
    EXPECT_EQ(raw.text("SELECT value FROM application_settings WHERE key = 'mig_pin_hash_v1'"), "done");
    EXPECT_EQ(raw.column("SELECT version FROM schema_version"), std::vector<std::string>{"1"});
    // The seeds set no exchange rate; the column stays NULL until one is entered.
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM currencies WHERE exchangeRateUsd IS NOT NULL"), 0);

    // Migration columns are the last column of their tables.
    for (auto [table, column] : std::vector<std::pair<std::string, std::string>>{
             {"currencies", "exchangeRateUsd"},
             {"financialObligations", "exchangeRate"},
             {"paymentsReceived", "exchangeRate"},
             {"companyPayables", "exchangeRate"},
             {"paymentsMade", "exchangeRate"}}) {
        // cid numbers the columns in table order, so the row with the highest cid is the last
        // column.
        EXPECT_EQ(raw.text("SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid DESC LIMIT 1"), column);
        EXPECT_EQ(raw.text("SELECT type FROM pragma_table_info('" + table + "') ORDER BY cid DESC LIMIT 1"), "REAL");
    }
    // notnull is also an SQL keyword and needs the quotes. IFNULL is needed because joining NULL
    // to a text makes the whole result NULL; the 0 in the expected text means that the column may
    // be NULL.
    EXPECT_EQ(raw.text("SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || IFNULL(dflt_value, 'null') FROM "
                       "pragma_table_info('customerServices') ORDER BY cid DESC LIMIT 1"),
              "reactivationDate TEXT 0 null");
    // applied_at: UTC RFC 3339 with "+00:00".
    auto applied = raw.text("SELECT applied_at FROM schema_version");
    ASSERT_TRUE(applied);
    EXPECT_TRUE(applied->ends_with("+00:00")) << *applied;
    // The date takes ten characters, index 0 to 9, so the separator is at index 10.
    EXPECT_EQ(applied->at(10), 'T');
}

TEST(InitDb, SecondStartLeavesTheFileUnchanged) {
    TempDir dir;
    const auto file = dir / "zelvora.sqlite";
    { ASSERT_TRUE(testing::open_db(file)); }
    // The braces above close the database before the dump is taken. The dump includes the stored
    // times, such as applied_at, so a second start that wrote seed or version rows again would
    // change it.
    const std::string before = dump_file(file);
    { ASSERT_TRUE(testing::open_db(file)); }
    EXPECT_EQ(dump_file(file), before);
    // Guards against two empty dumps, which would also compare equal.
    EXPECT_NE(before.find("CREATE TABLE"), std::string::npos);
}

TEST(InitDb, LogsWhereTheDatabaseWasOpened) {
    TempDir dir;
    // Has to exist before the opening, since the message is written during it.
    testing::LogCapture log;
    ASSERT_TRUE(testing::open_db(dir / "zelvora.sqlite"));
    EXPECT_NE(log.text().find("info Database initialized at: " + (dir / "zelvora.sqlite").string()),
              std::string::npos)
        << log.text();
}

TEST(InitDb, DefaultsAndUniqueConstraints) {
    TempDir dir;
    auto db = testing::open_db(dir / "zelvora.sqlite");
    ASSERT_TRUE(db);
    RawDb raw(dir / "zelvora.sqlite");
    // Gives only columns without a usable default; the three values read below are filled in by
    // the table definition.
    raw.exec("INSERT INTO customers (id, customerCode, name, mobile, createdAt, updatedAt) "
             "VALUES ('c1', 'C-1', 'n', '1', 't', 't')");
    EXPECT_EQ(raw.text("SELECT customerType || '/' || preferredContactChannel || '/' || status FROM customers"),
              "individual/phone/active");

    char* error = nullptr;
    // The seed rows already contain this code under another id, so the conflict is on code and not
    // on the primary key.
    EXPECT_NE(sqlite3_exec(raw.get(),
                           "INSERT INTO currencies (id, code, nameArabic, nameEnglish, symbol) "
                           "VALUES ('x', 'USD', 'a', 'b', 'c')",
                           nullptr, nullptr, &error),
              SQLITE_OK);
    EXPECT_STREQ(error, "UNIQUE constraint failed: currencies.code");
    // The message was allocated by sqlite3_exec and belongs to the caller, so it is freed here
    // before the pointer is used again.
    sqlite3_free(error);
    raw.exec("INSERT OR IGNORE INTO currencies (id, code, nameArabic, nameEnglish, symbol) "
             "VALUES ('x', 'USD', 'a', 'b', 'c')");
    // OR IGNORE drops the conflicting row without an error, so the two seeded currencies remain.
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM currencies"), 2);

    // The two rows made from this text differ only in id and share the key 'k', so the second must
    // fail on uniqueKey. Each replacement works on a copy because the text is const.
    const std::string notification =
        "INSERT INTO notificationInstances (id, uniqueKey, entityType, entityId, entityLabel, title, message, "
        "dueDate, createdAt) VALUES ('{id}', 'k', 'e', 'i', 'l', 't', 'm', 'd', 'c')";
    raw.exec(std::string(notification).replace(notification.find("{id}"), 4, "n1"));
    EXPECT_NE(sqlite3_exec(raw.get(), std::string(notification).replace(notification.find("{id}"), 4, "n2").c_str(),
                           nullptr, nullptr, &error),
              SQLITE_OK);
    EXPECT_STREQ(error, "UNIQUE constraint failed: notificationInstances.uniqueKey");
    sqlite3_free(error);
}

// ---- every failure of the opening steps ----

struct OpenFailure {
    std::string name;
    // Null when the step fails without any preparation of the file.
    std::function<void(const std::filesystem::path&)> prepare;  // runs on the file before init_db
    Faults faults;
    std::string expected;  // "{path}" stands for the file path
};

// The connection is a temporary that ends with the statement, so it is not left open when init_db
// starts on the same file.
void with_raw(const std::filesystem::path& file, const std::string& sql) { RawDb(file).exec(sql); }

class InitDbFailure : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(InitDbFailure, AnswersTheStepsText) {
    const auto& c = GetParam();
    TempDir dir;
    auto file = dir / "zelvora.sqlite";
    // Runs before the faults are installed; otherwise a denied or interrupted statement could hit
    // the preparation itself.
    if (c.prepare) c.prepare(file);
    // SQLite does not create missing folders, so this path cannot be opened.
    if (c.name == "open") file = dir / "missing" / "zelvora.sqlite";
    std::optional<InjectFaults> faults;
    // A negative deny_action means that no action is denied. Without a denied action or an
    // interrupt prefix nothing is installed, and the step fails because of the file alone.
    if (c.faults.deny_action >= 0 || !c.faults.interrupt_prefix.empty()) faults.emplace(c.faults);
    auto opened = init_db(file);
    // Ends the fault injection as soon as init_db has returned, before the checks.
    faults.reset();
    ASSERT_FALSE(opened);
    std::string expected = c.expected;
    // The placeholder is 6 characters long; texts without it are compared as they stand.
    if (auto at = expected.find("{path}"); at != std::string::npos) expected.replace(at, 6, file.string());
    EXPECT_EQ(opened.error(), expected);
}

// Has no pin_hash column. An existing users table is kept as it is, so the later select of that
// column fails.
const char* OLD_USERS = "CREATE TABLE users (id TEXT PRIMARY KEY, name TEXT, pin TEXT)";

// Each case lets the earlier steps pass and stops one step, whose text has to come back unchanged.
// A denied action fails a statement while it is prepared, an interrupt while it runs, which is why
// table_info for currencies appears once with each. The view named currencies takes the place of
// the table, so creating the table is skipped, and adding a column to it is what the engine
// refuses.
INSTANTIATE_TEST_SUITE_P(
    Steps, InitDbFailure,
    ::testing::Values(
        OpenFailure{"open", nullptr, {}, "Failed to open database: unable to open database file: {path}"},
        OpenFailure{"wal",
                    [](const std::filesystem::path& f) {
                        // The file has no SQLite header. Opening it succeeds because the engine
                        // reads nothing yet; the first statement that needs the file, the change
                        // of journal mode, reports the error.
                        std::ofstream(f) << std::string(4096, 'x');
                    },
                    {},
                    "Failed to set WAL mode: file is not a database"},
        OpenFailure{"foreign_keys", nullptr, Faults{SQLITE_PRAGMA, "foreign_keys", "", ""},
                    "Failed to enable foreign keys: not authorized"},
        OpenFailure{"schema",
                    [](const std::filesystem::path& f) {
                        // Tables and indexes share one set of names in SQLite, so an index called
                        // customers blocks the table of that name, even where an existing table
                        // would simply be kept.
                        with_raw(f, "CREATE TABLE other (a); CREATE INDEX customers ON other(a);");
                    },
                    {},
                    "Failed to create schema: there is already an index named customers"},
        OpenFailure{"indexes",
                    [](const std::filesystem::path& f) { with_raw(f, "CREATE TABLE tasks (id TEXT PRIMARY KEY);"); },
                    {},
                    "Failed to create indexes: no such column: customerId"},
        OpenFailure{"table_info_prepare", nullptr, Faults{SQLITE_PRAGMA, "table_info", "currencies", ""},
                    "Failed to prepare table_info for currencies: not authorized"},
        OpenFailure{"table_info_query", nullptr, Faults{-1, "", "", "PRAGMA table_info(currencies)"},
                    "Failed to query table_info for currencies: interrupted"},
        OpenFailure{"add_column_to_view",
                    [](const std::filesystem::path& f) { with_raw(f, "CREATE VIEW currencies AS SELECT 1 AS id;"); },
                    {},
                    "Failed to add column currencies.exchangeRateUsd: Cannot add a column to a view"},
        OpenFailure{"users_prepare", [](const std::filesystem::path& f) { with_raw(f, OLD_USERS); }, {},
                    "Failed to prepare users select: no such column: pin_hash"},
        OpenFailure{"users_query", nullptr, Faults{-1, "", "", "SELECT id, pin_hash FROM users"},
                    "Failed to query users: interrupted"},
        OpenFailure{"schema_version_check", nullptr, Faults{-1, "", "", "SELECT COUNT(*) FROM schema_version"},
                    "Failed to check schema_version: interrupted"},
        OpenFailure{"schema_version_insert",
                    [](const std::filesystem::path& f) {
                        // The extra column is required and has no default, and the insert of the
                        // version row does not fill it. The table is empty, so the check before
                        // finds no version and the insert is tried.
                        with_raw(f, "CREATE TABLE schema_version (version INTEGER NOT NULL, applied_at TEXT NOT "
                                    "NULL, note TEXT NOT NULL);");
                    },
                    {},
                    "Failed to insert schema version: NOT NULL constraint failed: schema_version.note"}),
    [](const auto& info) { return info.param.name; });

// ---- column migrations on files from earlier versions ----

struct ColumnMigration {
    std::string table;
    std::string column;
    // True when a failure makes init_db return an error; false when it is logged as a warning and
    // the opening goes on.
    bool fatal;
};

class ColumnMigrationFailure : public ::testing::TestWithParam<ColumnMigration> {};

// An older table whose column differs from the wanted one only in letter case:
// the exact-name check misses it and the engine refuses the duplicate.
TEST_P(ColumnMigrationFailure, MoneyAndBillingColumnsStopTheStartOthersAreLogged) {
    const auto& c = GetParam();
    TempDir dir;
    const auto file = dir / "zelvora.sqlite";
    std::string variant = c.column;
    // "exchangeRate" becomes "ExchangeRate". SQLite compares column names without regard to letter
    // case. The cast is needed because toupper is undefined for negative char values.
    variant[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(variant[0])));
    // These columns let the index step pass. A table without a column that an index names would
    // stop the opening earlier, as the indexes case above shows with customerId.
    std::string columns = "id TEXT PRIMARY KEY, customerId TEXT, status TEXT, dueDate TEXT, currencyCode TEXT, "
                          "paymentId TEXT, obligationId TEXT, payableId TEXT, serviceDefinitionId TEXT, endDate TEXT";
    // Adds the other migration columns under their exact names, so only the one under test is
    // tried. For paymentsMade.createdAt the table gets exchangeRate and allocationDate; createdAt
    // is left out because it would clash with CreatedAt in the CREATE TABLE itself.
    for (const char* other : {"exchangeRate", "createdAt", "allocationDate"})
        if (c.column != other && !(c.table == "currencies")) columns += std::string(", ") + other + " TEXT";
    with_raw(file, "CREATE TABLE " + c.table + " (" + columns + ", " + variant + " TEXT);");

    testing::LogCapture log;
    auto opened = init_db(file);
    // The engine names the column as the migration asked for it, not in the variant spelling that
    // the table holds.
    const std::string failure = "Failed to add column " + c.table + "." + c.column +
                                ": duplicate column name: " + c.column;
    if (c.fatal) {
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), failure);
    } else {
        ASSERT_TRUE(opened) << opened.error();
        // The warning contains the same text that a fatal column returns as its error, so both
        // paths are checked against one string.
        EXPECT_NE(log.text().find("warning Migration " + c.table + "." + c.column + " failed (ignored): " + failure),
                  std::string::npos)
            << log.text();
    }
}

// The exchange-rate columns and reactivationDate stop the start; createdAt and allocationDate only
// give a warning. Table and column are both needed in the test name, because neither is unique
// alone.
INSTANTIATE_TEST_SUITE_P(Each, ColumnMigrationFailure,
                         ::testing::Values(ColumnMigration{"currencies", "exchangeRateUsd", true},
                                           ColumnMigration{"financialObligations", "exchangeRate", true},
                                           ColumnMigration{"paymentsReceived", "exchangeRate", true},
                                           ColumnMigration{"companyPayables", "exchangeRate", true},
                                           ColumnMigration{"paymentsMade", "exchangeRate", true},
                                           ColumnMigration{"paymentsMade", "createdAt", false},
                                           ColumnMigration{"paymentAllocations", "allocationDate", false},
                                           ColumnMigration{"paymentAllocations", "createdAt", false},
                                           ColumnMigration{"customerServices", "reactivationDate", true}),
                         [](const auto& info) { return info.param.table + "_" + info.param.column; });

TEST(InitDb, OlderTablesGainTheirMissingColumnsAtTheEnd) {
    TempDir dir;
    const auto file = dir / "zelvora.sqlite";
    // paymentAllocations already holds a row. SQLite refuses to add a NOT NULL column without a
    // default to a table with rows, so the migrations must add columns that old rows can lack.
    with_raw(file,
             "CREATE TABLE paymentAllocations (id TEXT PRIMARY KEY, paymentId TEXT NOT NULL, obligationId TEXT NOT "
             "NULL, allocatedAmountMinor INTEGER NOT NULL);"
             "INSERT INTO paymentAllocations VALUES ('a1', 'p', 'o', 5);"
             "CREATE TABLE paymentsMade (id TEXT PRIMARY KEY, payableId TEXT NOT NULL, paymentDate TEXT NOT NULL, "
             "amountMinor INTEGER NOT NULL, currencyCode TEXT NOT NULL, paymentMethod TEXT NOT NULL, referenceNumber "
             "TEXT, notes TEXT);");
    ASSERT_TRUE(testing::open_db(file));
    RawDb raw(file);
    EXPECT_EQ(raw.column("SELECT name FROM pragma_table_info('paymentAllocations') ORDER BY cid"),
              (std::vector<std::string>{"id", "paymentId", "obligationId", "allocatedAmountMinor", "allocationDate",
                                        "createdAt"}));
    // The order of the migrations becomes the order of the columns: exchangeRate is added before
    // createdAt.
    EXPECT_EQ(raw.column("SELECT name FROM pragma_table_info('paymentsMade') ORDER BY cid"),
              (std::vector<std::string>{"id", "payableId", "paymentDate", "amountMinor", "currencyCode",
                                        "paymentMethod", "referenceNumber", "notes", "exchangeRate", "createdAt"}));
    EXPECT_EQ(raw.integer("SELECT allocatedAmountMinor FROM paymentAllocations WHERE id = 'a1'"), 5);
}

TEST(InitDb, OlderSubscriptionsGainAnEmptyReactivationDay) {
    TempDir dir;
    const auto file = dir / "zelvora.sqlite";
    // The old table has the columns that the indexes on customerServices need, so the opening
    // reaches the migration.
    with_raw(file,
             "CREATE TABLE customerServices (id TEXT PRIMARY KEY, customerId TEXT NOT NULL, serviceDefinitionId TEXT "
             "NOT NULL, title TEXT NOT NULL, orderDate TEXT NOT NULL, startDate TEXT NOT NULL, endDate TEXT, status "
             "TEXT NOT NULL DEFAULT 'active', createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL);"
             "INSERT INTO customerServices VALUES ('cs-1', 'c', 'd', 't', '2026-01-01', '2026-01-01', '2026-02-01', "
             "'suspended', 'x', 'x');");
    ASSERT_TRUE(testing::open_db(file));
    RawDb raw(file);
    EXPECT_EQ(raw.text("SELECT name FROM pragma_table_info('customerServices') ORDER BY cid DESC LIMIT 1"),
              "reactivationDate");
    // All conditions sit in one WHERE, so a change to the status or end date, or a value in the
    // new column, gives 0 instead of 1.
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM customerServices WHERE id = 'cs-1' AND status = 'suspended' AND "
                          "endDate = '2026-02-01' AND reactivationDate IS NULL"),
              1);
}

TEST(AddColumnIfMissing, MissingTableFailsWithTheEnginesText) {
    TempDir dir;
    auto db = testing::open_db(dir / "zelvora.sqlite");
    ASSERT_TRUE(db);
    auto guard = db->lock();
    ASSERT_TRUE(guard);
    // For an unknown table, table_info returns no rows and no error. The column therefore looks
    // missing, and it is the ALTER TABLE that fails.
    auto added = add_column_if_missing(guard.value().handle(), "nowhere", "x", "TEXT");
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error(), "Failed to add column nowhere.x: no such table: nowhere");
    // The column is already there, so the call succeeds with nothing to add.
    EXPECT_TRUE(add_column_if_missing(guard.value().handle(), "users", "pin_hash", "TEXT"));
}

// ---- PIN-hash migration ----

struct StoredPin {
    std::string name;
    std::string stored;
    // The placeholder is used because the expected hash is calculated from the stored value when
    // the test runs.
    std::string after;  // "{hash}" = hash_pin(stored)
};

class PinHashMigration : public ::testing::TestWithParam<StoredPin> {};

TEST_P(PinHashMigration, HashesOnlyPlainPins) {
    const auto& c = GetParam();
    TempDir dir;
    const auto file = dir / "zelvora.sqlite";
    // Only the users table exists before the opening. There is no settings table and so no marker,
    // which is what makes the migration run.
    with_raw(file, "CREATE TABLE users (id TEXT PRIMARY KEY, name TEXT NOT NULL, pin_hash TEXT NOT NULL, role TEXT "
                   "NOT NULL DEFAULT 'reception', active INTEGER DEFAULT 1, createdAt TEXT NOT NULL, updatedAt TEXT "
                   "NOT NULL);");
    {
        RawDb raw(file);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw.get(), "INSERT INTO users VALUES ('u1', 'n', ?1, 'manager', 1, 't', 't')", -1, &stmt,
                           nullptr);
        // SQLITE_TRANSIENT makes the engine take its own copy of the text, so the binding does not
        // depend on the lifetime of the parameter.
        sqlite3_bind_text(stmt, 1, c.stored.c_str(), static_cast<int>(c.stored.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
    }
    ASSERT_TRUE(testing::open_db(file));
    const std::string expected = c.after == "{hash}" ? hash_pin(c.stored) : c.after;
    EXPECT_EQ(RawDb(file).text("SELECT pin_hash FROM users WHERE id = 'u1'"), expected);
}

// One digit short of the 64 that a stored hash has.
const std::string HEX63(63, 'a');
// 32 times A and 32 times F: 64 hexadecimal digits, all in upper case.
const std::string UPPER64 = std::string(32, 'A') + std::string(32, 'F');
// Has the right length of 64, but the last character is not a hexadecimal digit.
const std::string NOT_HEX64 = std::string(63, 'a') + "g";

// A value counts as already hashed only if it has exactly 64 hexadecimal digits, in upper case
// too, and is then kept as it is. The values with 63 digits or with a "g" fail one half of that
// rule each and are hashed like a plain PIN.
INSTANTIATE_TEST_SUITE_P(Pins, PinHashMigration,
                         ::testing::Values(StoredPin{"plain_four_digits", "1234", "{hash}"},
                                           StoredPin{"upper_case_hash_kept", UPPER64, UPPER64},
                                           StoredPin{"sixty_three_hex_hashed", HEX63, "{hash}"},
                                           StoredPin{"sixty_four_non_hex_hashed", NOT_HEX64, "{hash}"},
                                           StoredPin{"empty_means_not_chosen", "", ""}),
                         [](const auto& info) { return info.param.name; });

TEST(InitDb, PinMigrationRunsOnlyWithoutItsMarker) {
    TempDir dir;
    const auto file = dir / "zelvora.sqlite";
    { ASSERT_TRUE(testing::open_db(file)); }
    // The first opening has already set the marker, so this plain PIN arrives after the migration
    // is done.
    RawDb(file).exec("INSERT INTO users (id, name, pin_hash, role, createdAt, updatedAt) VALUES "
                     "('u2', 'n', '4321', 'manager', 't', 't');"
                     "UPDATE application_settings SET value = '' WHERE key = 'mig_pin_hash_v1';");
    { ASSERT_TRUE(testing::open_db(file)); }
    // While the marker row exists the migration is skipped, and a value added later stays as it
    // was written.
    EXPECT_EQ(RawDb(file).text("SELECT pin_hash FROM users WHERE id = 'u2'"), "4321");

    // Removing the row is what makes the next opening run the migration again.
    RawDb(file).exec("DELETE FROM application_settings WHERE key = 'mig_pin_hash_v1';");
    { ASSERT_TRUE(testing::open_db(file)); }
    RawDb raw(file);
    EXPECT_EQ(raw.text("SELECT pin_hash FROM users WHERE id = 'u2'"), hash_pin("4321"));
    // The repeated run writes the marker again, so it is a single run and not one at each start.
    EXPECT_EQ(raw.text("SELECT value FROM application_settings WHERE key = 'mig_pin_hash_v1'"), "done");
}

// ---- seed rows ----

TEST(Seeds, MissingRowsReturnEditedRowsStay) {
    TempDir dir;
    const auto file = dir / "zelvora.sqlite";
    { ASSERT_TRUE(testing::open_db(file)); }
    // Removes two seeded rows and edits a third, so one further opening shows both halves of the
    // rule: missing ids are added again, existing ids are not overwritten.
    RawDb(file).exec("DELETE FROM notificationRules WHERE id = 'rule-due-3';"
                     "UPDATE notificationRules SET priority = 'low' WHERE id = 'rule-due-0';"
                     "DELETE FROM messageTemplates WHERE id = 'tpl-welcome';");
    { ASSERT_TRUE(testing::open_db(file)); }
    RawDb raw(file);
    EXPECT_EQ(raw.text("SELECT priority FROM notificationRules WHERE id = 'rule-due-3'"), "normal");
    // The seed value of this rule is 'high', so 'low' proves that the edit was kept.
    EXPECT_EQ(raw.text("SELECT priority FROM notificationRules WHERE id = 'rule-due-0'"), "low");
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM messageTemplates"), 5);
}

TEST(Seeds, ExistingCurrencyCodeUnderAnotherIdIsNotDuplicated) {
    TempDir dir;
    const auto file = dir / "zelvora.sqlite";
    // The dollar is stored here under the id 'USD', while the seed row uses 'cur-usd'. The ids do
    // not clash but the UNIQUE code does, so the seed must be skipped without failing the opening.
    with_raw(file, "CREATE TABLE currencies (id TEXT PRIMARY KEY, code TEXT NOT NULL UNIQUE, nameArabic TEXT NOT "
                   "NULL, nameEnglish TEXT NOT NULL, symbol TEXT NOT NULL, precision INTEGER NOT NULL DEFAULT 2, "
                   "active INTEGER DEFAULT 1, isDefault INTEGER DEFAULT 0);"
                   "INSERT INTO currencies (id, code, nameArabic, nameEnglish, symbol) VALUES ('USD', 'USD', 'd', "
                   "'Dollar', '$');");
    ASSERT_TRUE(testing::open_db(file));
    // Only the second currency was added. Upper-case letters sort before lower-case ones in
    // SQLite's default order, so 'USD' comes first.
    EXPECT_EQ(RawDb(file).column("SELECT id FROM currencies ORDER BY id"),
              (std::vector<std::string>{"USD", "cur-syp"}));
}

TEST(Seeds, RowsCarryTheirFixedValues) {
    TempDir dir;
    const auto file = dir / "zelvora.sqlite";
    ASSERT_TRUE(testing::open_db(file));
    RawDb raw(file);
    // Each row is joined into one text, so a single comparison covers all its columns; a NULL in
    // any of them would make the whole text NULL. The rowid order is the order of insertion.
    EXPECT_EQ(raw.column("SELECT id || '|' || code || '|' || nameArabic || '|' || nameEnglish || '|' || symbol || "
                         "'|' || precision || '|' || active || '|' || isDefault FROM currencies ORDER BY rowid"),
              (std::vector<std::string>{"cur-usd|USD|دولار أمريكي|US Dollar|$|2|1|1",
                                        "cur-syp|SYP|ليرة سورية|Syrian Pound|ل.س|0|1|0"}));
    // Expiry and due rules have offsets of zero or more, the overdue rules negative ones. The
    // template ids at the end must match seeded templates; no foreign key checks this, so renaming
    // a template id means changing its rules too.
    EXPECT_EQ(raw.column("SELECT id || '|' || entityType || '|' || eventType || '|' || daysOffset || '|' || priority "
                         "|| '|' || active || '|' || messageTemplateId FROM notificationRules ORDER BY rowid"),
              (std::vector<std::string>{
                  "rule-expiry-30|customer_service|expiry|30|low|1|tpl-service-renewal",
                  "rule-expiry-15|customer_service|expiry|15|low|1|tpl-service-renewal",
                  "rule-expiry-7|customer_service|expiry|7|normal|1|tpl-service-renewal",
                  "rule-expiry-1|customer_service|expiry|1|high|1|tpl-service-renewal",
                  "rule-expiry-0|customer_service|expiry|0|high|1|tpl-service-renewal",
                  "rule-due-3|financial_obligation|due|3|normal|1|tpl-obligation-overdue",
                  "rule-due-0|financial_obligation|due|0|high|1|tpl-obligation-overdue",
                  "rule-overdue-1|financial_obligation|overdue|-1|urgent|1|tpl-obligation-overdue",
                  "rule-overdue-7|financial_obligation|overdue|-7|urgent|1|tpl-obligation-overdue",
              }));
    EXPECT_EQ(raw.column("SELECT id || '|' || name || '|' || subject FROM messageTemplates ORDER BY rowid"),
              (std::vector<std::string>{
                  "tpl-service-renewal|Service Renewal Reminder|Service Renewal: {{serviceName}}",
                  "tpl-payment-receipt|Payment Receipt|Payment Receipt #{{paymentId}}",
                  "tpl-obligation-overdue|Obligation Overdue Notice|Overdue Notice: {{obligationType}}",
                  "tpl-task-reminder|Task Reminder|Task Reminder: {{taskTitle}}",
                  "tpl-welcome|Welcome Message|Welcome to {{companyName}}",
              }));
    // The names in double braces are stored as they are and not filled in by the seeding, so the
    // exact spelling is part of what is fixed here.
    EXPECT_EQ(raw.text("SELECT body FROM messageTemplates WHERE id = 'tpl-obligation-overdue'"),
              "Dear {{customerName}},\n\nThis is a notice that your obligation \"{{obligationType}}\" in the amount "
              "of {{amount}} {{currency}} was due on {{dueDate}} and is now overdue.\n\nPlease settle this at your "
              "earliest convenience.\n\nBest regards,\n{{companyName}}");
    EXPECT_EQ(raw.text("SELECT body FROM messageTemplates WHERE id = 'tpl-welcome'"),
              "Dear {{customerName}},\n\nWelcome! We are pleased to have you as a customer.\n\nYour customer code "
              "is: {{customerCode}}\n\nIf you have any questions, please do not hesitate to contact us.\n\nBest "
              "regards,\n{{companyName}}");
    // The five templates carry the same creation time as the first user, so the seeding has to use
    // one time value for both and not read the clock for each row. The subquery works because
    // there is a single user.
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM messageTemplates WHERE createdAt = (SELECT createdAt FROM users)"), 5);
    // The comparison in brackets gives 1 when both times are equal, as they must be for a row that
    // was never edited.
    EXPECT_EQ(raw.column("SELECT name || '|' || role || '|' || active || '|' || (createdAt = updatedAt) FROM users"),
              std::vector<std::string>{"مدير النظام|owner|1|1"});
}

struct FirstOwnerPin {
    std::string name;
    // No value leaves the variable unset for the opening.
    std::optional<std::string> env;
    bool hashed;
};

class FirstOwner : public ::testing::TestWithParam<FirstOwnerPin> {};

TEST_P(FirstOwner, PinComesOnlyFromAValidFourDigitSetting) {
    const auto& c = GetParam();
    // Created before the variable is set below, so its destructor removes the test's value and
    // brings back the one from outside, even if an assertion ends the test early.
    UnsetEnv restore(FIRST_OWNER_PIN_ENV);
    if (c.env) setenv(FIRST_OWNER_PIN_ENV, c.env->c_str(), 1);
    TempDir dir;
    // Starts before the opening so that the check for the PIN covers all that is logged while the
    // owner is created.
    testing::LogCapture log;
    ASSERT_TRUE(testing::open_db(dir / "zelvora.sqlite"));
    const auto stored = RawDb(dir / "zelvora.sqlite").text("SELECT pin_hash FROM users WHERE id = 'user-admin'");
    // The optional is read only when a hash is expected, and the case that expects one has a
    // value.
    EXPECT_EQ(stored, c.hashed ? hash_pin(*c.env) : "");
    // An empty search text is found at position 0 in any log, so the check makes sense only for a
    // value with characters. It also covers refused values: a wrong setting must not be written to
    // the log either.
    if (c.env && !c.env->empty()) {
        EXPECT_EQ(log.text().find(*c.env), std::string::npos);
    }
}

// Exactly four digits are accepted. One digit fewer or more, a letter, or a blank in front is
// refused; the value is not trimmed first. A refused setting does not stop the opening.
INSTANTIATE_TEST_SUITE_P(Env, FirstOwner,
                         ::testing::Values(FirstOwnerPin{"four_digits", "2580", true},
                                           FirstOwnerPin{"absent", std::nullopt, false},
                                           FirstOwnerPin{"three_digits", "258", false},
                                           FirstOwnerPin{"five_digits", "25801", false},
                                           FirstOwnerPin{"letters", "25a0", false},
                                           FirstOwnerPin{"blank_around", " 2580", false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zelvora::db
