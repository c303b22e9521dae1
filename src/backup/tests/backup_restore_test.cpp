/*
 * Exercises verifying, restoring and checksumming of backup files against real SQLite files in a
 * temporary folder. Each test starts from a live database with ten customers, takes a copy of it
 * or builds a file by hand, and often alters that file over a raw connection before passing it to
 * the code under test. The order matters: the copy is taken first and the live data changed
 * afterwards, so the names and row counts show which of the two the database holds at the end. Raw
 * connections sit in inner blocks or helpers so that they are closed before the file is used.
 * Refusals are judged by their error text, and for restores also by the live data or the folder
 * listing staying as it was.
 */
#include "backup/backup_restore.h"

#include <array>

#include <gtest/gtest.h>

#include "backup/backup_copies.h"
#include "backup/tests/backup_test_support.h"
#include "db/schema.h"

namespace zelvora::backup {
namespace {

using namespace zelvora::testing_support;

constexpr const char* kPoisoned = "Failed to acquire db lock: poisoned lock: another task failed inside";

// The order of the members matters. The two paths are built from dir, so dir has to come first,
// and database comes last so that it is destroyed first, while the folder object still exists.
class RestoreTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path data = dir / "Data";
    fs::path backups = dir / "Backups";
    std::unique_ptr<db::Database> database;

    void SetUp() override {
        fs::create_directories(data);
        fs::create_directories(backups);
        database = open_database(data / "zelvora.sqlite");
        // These rows carry the prefix "before ", which later tests look for to tell restored data
        // from data written after the copy was made.
        insert_customers(*database, 1, 10, "before ");
    }

    // Rowid order follows insertion, so front() is "before 1" on a fresh fixture. Sorting by name
    // would put "before 10" ahead of "before 2".
    std::vector<std::string> customer_names() { return column_texts(*database, "SELECT name FROM customers ORDER BY rowid"); }

    // A sound copy of the live database as it is now, under a manual name.
    std::string make_copy(const std::string& name) {
        // The guard is held until the function returns, so the copy is made under the database
        // lock. VACUUM INTO refuses a target that already has content, so each name can be used
        // once per test. The path is pasted between single quotes and must not contain one itself.
        // A failure is only recorded by EXPECT, because ASSERT cannot be used in a function that
        // returns a value.
        auto guard = database->lock();
        const fs::path target = backups / name;
        EXPECT_EQ(sqlite3_exec(guard.value().handle(), ("VACUUM INTO '" + target.string() + "'").c_str(), nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        return target.string();
    }

    // Picks out the safety copies a restore leaves behind by the ending of their names. Copies
    // made by make_copy do not match unless a test gives them that ending.
    std::vector<std::string> restore_copies() {
        std::vector<std::string> names;
        for (const auto& name : folder_names(backups)) {
            if (name.find("_vrestore.sqlite") != std::string::npos) names.push_back(name);
        }
        return names;
    }
};

TEST_F(RestoreTest, VerifyingASoundCopyCountsEveryTable) {
    const std::string copy = make_copy("Zelvora_2026-03-14_093005_v1.2.0.sqlite");
    {
        RawConnection raw(copy);
        // Each table covers one counting rule. AUTOINCREMENT makes SQLite add its own
        // sqlite_sequence table, which must not be listed. The hyphenated name must be reported
        // with -1 instead of its one row, while the name in Arabic letters must be counted
        // normally.
        raw.exec("CREATE TABLE counters (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT);"
                 "INSERT INTO counters (v) VALUES ('a'), ('b');"
                 "CREATE TABLE \"odd-name\" (x); INSERT INTO \"odd-name\" VALUES (1);"
                 "CREATE TABLE \"جدول\" (x); INSERT INTO \"جدول\" VALUES (1), (2), (3);");
    }
    ::testing::internal::CaptureStderr();
    auto verified = verify_backup(backups, copy);
    // The uncounted table is reported only through its -1, so nothing may appear on stderr. The
    // capture has to be ended by this call before other output is of interest.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(verified.ok()) << verified.error();
    EXPECT_TRUE(verified.value().is_valid);
    EXPECT_EQ(verified.value().integrity_result, "ok");

    std::map<std::string, std::int64_t> counts(verified.value().table_counts.begin(),
                                               verified.value().table_counts.end());
    // 21 tables come from the live database and 3 are added above. A new table in the program's
    // schema changes the first number.
    EXPECT_EQ(counts.size(), 21u + 3u);
    EXPECT_EQ(counts.at("customers"), 10);
    EXPECT_EQ(counts.at("schema_version"), 1);
    EXPECT_EQ(counts.at("currencies"), 2);
    EXPECT_EQ(counts.at("counters"), 2);
    EXPECT_EQ(counts.at("odd-name"), -1);
    EXPECT_EQ(counts.at("جدول"), 3);
    EXPECT_FALSE(counts.contains("sqlite_sequence"));

    const std::string text = verified.value().to_json().dump();
    // Comparing the start of the text also pins the order of the keys, which a comparison of
    // parsed values would not notice.
    EXPECT_TRUE(text.starts_with(R"({"is_valid":true,"integrity_result":"ok","table_counts":{)")) << text;
}

TEST_F(RestoreTest, VerifyingATextFileReportsTheEnginesRefusal) {
    write_file(backups / "notes.sqlite", "these are not the pages you are looking for\n");
    auto verified = verify_backup(backups, (backups / "notes.sqlite").string());
    ASSERT_FALSE(verified.ok());
    // SQLite does not read a file when it opens it, so the refusal only comes with the first
    // statement that needs the pages. That is why the message names the integrity check and not
    // the opening.
    EXPECT_EQ(verified.error(), "PRAGMA integrity_check failed: file is not a database");
}

TEST_F(RestoreTest, VerifyingAnEmptyOrShortFileReportsItIsNotADatabase) {
    // The explicit length of 16 keeps the zero byte that ends the header. Without it the string
    // would stop after 15 characters.
    const std::string header("SQLite format 3\0", 16);
    // The sizes are 0, 1, 1, 16 and 16 + 495 = 511 bytes, the last being one short of SQLite's
    // smallest page of 512. SQLite itself takes a file of zero bytes for a new, empty database, so
    // the expected refusal cannot be left to the engine in that case.
    for (const std::string& content : {std::string(), std::string("x"), std::string("\n"), header,
                                       header + std::string(495, '\0')}) {
        write_file(backups / "short.sqlite", content);
        auto verified = verify_backup(backups, (backups / "short.sqlite").string());
        ASSERT_FALSE(verified.ok()) << content.size() << " bytes";
        EXPECT_EQ(verified.error(), "PRAGMA integrity_check failed: file is not a database");
    }
}

// Paths the archive commands must not open: each answers "not found".
std::vector<std::string> foreign_paths(const fs::path& root, const fs::path& backups, const fs::path& live) {
    // The files are really created, so that a refusal is due to the place or kind of the path and
    // not to a missing file; only the empty path and missing.sqlite name nothing. Creating a
    // symlink that already exists throws, so this can run once per folder. root must be the parent
    // of backups, or the path with ".." would not reach "elsewhere".
    fs::create_directories(root / "elsewhere");
    fs::create_directories(backups / "sub");
    fs::create_directories(backups / "folder.sqlite");
    write_file(root / "elsewhere" / "other.sqlite", "x");
    write_file(backups / "sub" / "nested.sqlite", "x");
    write_file(backups / "copy.db", "x");
    fs::create_symlink(root / "elsewhere" / "other.sqlite", backups / "link.sqlite");
    fs::create_symlink(live, backups / "live.sqlite");
    // Several entries look right at first sight: folder.sqlite has the right ending but is a
    // directory, the two links lie in the folder but point out of it, and the path with ".."
    // merely begins with the folder's name. The last entry is the live database itself, which must
    // not be restored onto itself.
    return {
        "",
        (backups / "missing.sqlite").string(),
        (root / "elsewhere" / "other.sqlite").string(),
        (backups / "sub" / "nested.sqlite").string(),
        (backups / "copy.db").string(),
        (backups / "folder.sqlite").string(),
        (backups / "link.sqlite").string(),
        (backups / "live.sqlite").string(),
        (backups / ".." / "elsewhere" / "other.sqlite").string(),
        live.string(),
    };
}

TEST_F(RestoreTest, OnlyCopiesDirectlyInsideTheBackupFolderAreOpened) {
    const fs::path live = data / "zelvora.sqlite";
    for (const std::string& path : foreign_paths(dir.path(), backups, live)) {
        auto verified = verify_backup(backups, path);
        ASSERT_FALSE(verified.ok()) << path;
        EXPECT_EQ(verified.error(), "Backup file not found: " + path);

        // The listing is taken anew for each path. If it is the same afterwards, the refusal came
        // before a safety copy was written.
        const auto before = folder_names(backups);
        auto restored = restore_backup(*database, backups, path);
        ASSERT_FALSE(restored.ok()) << path;
        EXPECT_EQ(restored.error(), "Backup file not found: " + path);
        EXPECT_EQ(folder_names(backups), before) << path;
    }
    EXPECT_EQ(customer_names().size(), 10u);
}

// The reverse of link.sqlite in foreign_paths: here the link lies outside the backup folder and
// its target directly inside. What counts is where the path leads once links are resolved, not
// where the link is.
TEST_F(RestoreTest, CopyReachedThroughALinkInsideTheFolderIsAccepted) {
    const std::string copy = make_copy("real.sqlite");
    fs::create_directories(dir / "links");
    fs::create_symlink(copy, dir / "links" / "alias.sqlite");
    auto verified = verify_backup(backups, (dir / "links" / "alias.sqlite").string());
    ASSERT_TRUE(verified.ok()) << verified.error();
    EXPECT_TRUE(verified.value().is_valid);
}

// Replaces the customers table by one without its customerCode column.
constexpr const char* kCustomersWithoutCode =
    "ALTER TABLE customers RENAME TO customers_old;"
    "CREATE TABLE customers (id TEXT PRIMARY KEY, name TEXT, mobile TEXT, createdAt TEXT, updatedAt TEXT);"
    "INSERT INTO customers SELECT id, name, mobile, createdAt, updatedAt FROM customers_old;"
    "DROP TABLE customers_old;";

// Rebuilds `table` in a copy from its own creation text with `from` replaced
// by `to`, keeping its rows.
void redefine_table(const RawConnection& raw, const std::string& table, const std::string& from,
                    const std::string& to) {
    // The text is read before the rename, since SQLite rewrites the stored statement with the new
    // name. at(0) throws if the table does not exist.
    std::string sql = column_texts(raw.handle, "SELECT sql FROM sqlite_master WHERE name = '" + table + "'").at(0);
    const auto at = sql.find(from);
    // A failed ASSERT leaves only this helper, not the test that called it. The copy then stays
    // unaltered, and the failure is already recorded.
    ASSERT_NE(at, std::string::npos) << sql;
    sql.replace(at, from.size(), to);
    // The old table has to give up its name before the saved statement can run. SELECT * fits
    // because a replacement may alter a column but not the number or order of columns. Dropping
    // the old table also drops its indexes, so the copy ends up without them.
    raw.exec("ALTER TABLE " + table + " RENAME TO old_" + table + ";" + sql + ";INSERT INTO " + table +
             " SELECT * FROM old_" + table + "; DROP TABLE old_" + table + ";");
}

// A database file in UTF-16 laid out as the program lays out its own.
void make_utf16_database(const fs::path& file) {
    RawConnection raw(file);
    raw.exec("PRAGMA encoding = 'UTF-16le';");
    ASSERT_TRUE(db::prepare_schema(raw.handle).ok());
    raw.exec("INSERT INTO customers (id, customerCode, name, mobile, createdAt, updatedAt) "
             "VALUES ('u16', 'U1', 'utf-16 customer', '+963', '2026-01-01', '2026-01-01');");
}

// The label serves three purposes: it selects the branch in prepare(), names the file and names
// the test, so it may hold only letters, digits and underscores. The expected text is compared as
// a prefix, which lets a case leave out details the engine words itself.
struct RefusedCase {
    std::string label;
    std::string expected;
};

// GoogleTest finds this function through the parameter's namespace and prints the label instead of
// the raw bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class RestoreRefusalTest : public RestoreTest, public ::testing::WithParamInterface<RefusedCase> {
protected:
    // Builds the file for one label and returns its path. Most cases start from a sound copy and
    // change one thing, so that only the check meant for it can refuse the file. A label that
    // matches no branch creates nothing, and the case then fails on the wrong error text.
    std::string prepare(const std::string& label) {
        const fs::path file = backups / (label + ".sqlite");
        if (label == "text") write_file(file, "plain words, not pages\n");
        // To SQLite an empty file is a valid database without tables. It therefore passes the
        // first checks and is refused for its missing table, unlike the text file above.
        if (label == "empty") write_file(file, "");
        if (label == "foreign") {
            RawConnection raw(file);
            raw.exec("CREATE TABLE recipes (id TEXT PRIMARY KEY, title TEXT); INSERT INTO recipes VALUES ('r1', 'kibbeh');");
        }
        if (label == "incomplete") {
            RawConnection raw(file);
            // This table lacks nearly all its columns, yet the expected message names the missing
            // table 'serviceCategories'. The presence of all tables is thus settled before the
            // columns are looked at.
            raw.exec("CREATE TABLE customers (id TEXT PRIMARY KEY);");
        }
        if (label == "columns") {
            // The right table names, the wrong columns: the next start could not create its indexes.
            make_copy(label + ".sqlite");
            RawConnection raw(file);
            raw.exec(kCustomersWithoutCode);
        }
        if (label == "trigger") {
            make_copy(label + ".sqlite");
            RawConnection raw(file);
            // The copy is sound in itself, but the first audit entry written after a restore would
            // delete every customer.
            raw.exec("CREATE TRIGGER wipe AFTER INSERT ON auditLogs BEGIN DELETE FROM customers; END;");
        }
        if (label == "view") {
            make_copy(label + ".sqlite");
            RawConnection raw(file);
            raw.exec("CREATE VIEW everyone AS SELECT * FROM customers;");
        }
        if (label == "utf16") make_utf16_database(file);
        if (label == "pagesize") {
            make_copy(label + ".sqlite");
            RawConnection raw(file);
            raw.exec("PRAGMA page_size = 8192; VACUUM;");
        }
        if (label == "check") {
            // Every name shorter than 1000 characters would be refused from then on.
            make_copy(label + ".sqlite");
            RawConnection raw(file);
            // The rows have to go first. redefine_table copies them into the new table, and a name
            // like "before 1" with its 8 characters would break the new CHECK.
            raw.exec("DELETE FROM customers;");
            redefine_table(raw, "customers", "name TEXT NOT NULL,", "name TEXT NOT NULL CHECK(length(name) > 1000),");
        }
        if (label == "default") {
            make_copy(label + ".sqlite");
            RawConnection raw(file);
            // Existing rows are the same either way. Only rows inserted later without a value
            // would differ, so looking at the data would not reveal this change.
            redefine_table(raw, "customers", "DEFAULT 'active'", "DEFAULT 'archived'");
        }
        if (label == "type") {
            make_copy(label + ".sqlite");
            RawConnection raw(file);
            // With a TEXT column SQLite stores the amounts as text, and they then sort as text,
            // with '10' ahead of '9'.
            redefine_table(raw, "financialObligations", "amountMinor INTEGER", "amountMinor TEXT");
        }
        if (label == "collation") {
            make_copy(label + ".sqlite");
            RawConnection raw(file);
            redefine_table(raw, "users", "name TEXT NOT NULL", "name TEXT NOT NULL COLLATE NOCASE");
        }
        if (label == "extracolumn") {
            make_copy(label + ".sqlite");
            RawConnection raw(file);
            // SQLite adds a NOT NULL column to an existing table only if it has a default that is
            // not null, hence the 'x'.
            raw.exec("ALTER TABLE tasks ADD COLUMN owner TEXT NOT NULL DEFAULT 'x';");
        }
        if (label == "strict") {
            make_copy(label + ".sqlite");
            RawConnection raw(file);
            // The searched text includes the closing bracket, because STRICT has to follow it. It
            // matches only while createdAt is the table's last column.
            redefine_table(raw, "serviceCategories", "createdAt TEXT NOT NULL\n)", "createdAt TEXT NOT NULL\n) STRICT");
        }
        if (label == "migrated_wrongly") {
            // A column the migrations add, present with another type.
            make_copy(label + ".sqlite");
            RawConnection raw(file);
            // Leaving the column out altogether is accepted, as
            // RestoredOlderCopyGainsTheCurrentColumns shows. It is the wrong type that must be
            // refused, since a migration that only adds missing columns would pass over it.
            raw.exec("ALTER TABLE currencies DROP COLUMN exchangeRateUsd; ALTER TABLE currencies ADD COLUMN exchangeRateUsd TEXT;");
        }
        if (label == "uniqueindex") {
            make_copy(label + ".sqlite");
            RawConnection raw(file);
            // With this index in place a second customer with the same mobile number could not be
            // saved.
            raw.exec("CREATE UNIQUE INDEX one_per_mobile ON customers(mobile);");
        }
        if (label == "redefinedindex") {
            make_copy(label + ".sqlite");
            RawConnection raw(file);
            // The name is one the program uses, so a comparison of names alone would not notice
            // that each status could now occur in one task only.
            raw.exec("DROP INDEX idx_tasks_status; CREATE UNIQUE INDEX idx_tasks_status ON tasks(status);");
        }
        if (label == "virtual") {
            make_copy(label + ".sqlite");
            RawConnection raw(file);
            raw.exec("CREATE VIRTUAL TABLE notes_search USING fts4(body);");
        }
        if (label == "damaged") {
            make_copy(label + ".sqlite");
            // Editing the stored statement changes what SQLite believes about the index, while its
            // entries keep the old column order. The integrity check compares entries with rows
            // and finds them in disagreement. The connection closes at the end of the block, so
            // the restore reads the edited schema afresh.
            RawConnection raw(file);
            // An index that no longer matches its table.
            raw.exec("PRAGMA writable_schema = ON;"
                     "UPDATE sqlite_master SET sql = replace(sql, 'customerCode, status', 'status, customerCode') "
                     "WHERE name = 'idx_customers_customerCode_status';");
        }
        return file.string();
    }
};

TEST_P(RestoreRefusalTest, RefusedBeforeAnythingChanges) {
    const std::string path = prepare(GetParam().label);
    // Taken after prepare(), so it includes the file under test. A safety copy written before the
    // refusal would show up as a difference.
    const auto before = folder_names(backups);
    auto restored = restore_backup(*database, backups, path);
    ASSERT_FALSE(restored.ok());
    EXPECT_TRUE(restored.error().starts_with(GetParam().expected)) << restored.error();
    EXPECT_EQ(folder_names(backups), before);
    EXPECT_EQ(customer_names().size(), 10u);
    EXPECT_EQ(customer_names().front(), "before 1");
}

// "damaged" stops after the colon because the rest is the engine's own report. The function at the
// end names each test after its label, so a single case can be run by filtering for, say, "utf16".
INSTANTIATE_TEST_SUITE_P(
    Files, RestoreRefusalTest,
    ::testing::Values(RefusedCase{"text", "Backup file failed SELECT 1 check: file is not a database"},
                      RefusedCase{"empty", "Backup file is not a Zelvora database: missing table 'customers'"},
                      RefusedCase{"foreign", "Backup file is not a Zelvora database: missing table 'customers'"},
                      RefusedCase{"incomplete", "Backup file is not a Zelvora database: missing table 'serviceCategories'"},
                      RefusedCase{"columns", "Backup file is not a Zelvora database: table 'customers' has no column 'customerCode'"},
                      RefusedCase{"trigger", "Backup file is not a Zelvora database: it holds triggers or views"},
                      RefusedCase{"view", "Backup file is not a Zelvora database: it holds triggers or views"},
                      RefusedCase{"damaged", "Backup file failed integrity check: "},
                      RefusedCase{"utf16", "Backup file cannot be restored: its text encoding is UTF-16le, the database's is UTF-8"},
                      RefusedCase{"pagesize", "Backup file cannot be restored: its pages are 8192 bytes, the database's are 4096"},
                      RefusedCase{"check", "Backup file is not a Zelvora database: table 'customers' is defined differently from the program's own"},
                      RefusedCase{"default", "Backup file is not a Zelvora database: table 'customers' is defined differently from the program's own"},
                      RefusedCase{"type", "Backup file is not a Zelvora database: table 'financialObligations' is defined differently from the program's own"},
                      RefusedCase{"collation", "Backup file is not a Zelvora database: table 'users' is defined differently from the program's own"},
                      RefusedCase{"extracolumn", "Backup file is not a Zelvora database: table 'tasks' is defined differently from the program's own"},
                      RefusedCase{"strict", "Backup file is not a Zelvora database: table 'serviceCategories' is defined differently from the program's own"},
                      RefusedCase{"migrated_wrongly", "Backup file is not a Zelvora database: table 'currencies' is defined differently from the program's own"},
                      RefusedCase{"uniqueindex", "Backup file is not a Zelvora database: table 'customers' has an index the program does not make: 'one_per_mobile'"},
                      RefusedCase{"redefinedindex", "Backup file is not a Zelvora database: index 'idx_tasks_status' is defined differently from the program's own"},
                      RefusedCase{"virtual", "Backup file is not a Zelvora database: it holds virtual tables"}),
    [](const auto& info) { return info.param.label; });

TEST_F(RestoreTest, RestoringARealCopyBringsItsDataBackAndLeavesOneSafetyCopy) {
    const std::string copy = make_copy("Zelvora_2026-03-14_093005_v1.2.0.sqlite");
    // Every name is changed, one customer is removed and five are added, so neither the count nor
    // the names can match the copy unless the restore really took place.
    exec(*database, "UPDATE customers SET name = 'after'; DELETE FROM customers WHERE id = 'cust-1';");
    insert_customers(*database, 100, 5, "new ");

    auto restored = restore_backup(*database, backups, copy);
    ASSERT_TRUE(restored.ok()) << restored.error();
    const auto safety = restore_copies();
    // ASSERT is needed here, since safety[0] is read right after.
    ASSERT_EQ(safety.size(), 1u);
    EXPECT_EQ(restored.value(),
              "Database restored successfully from " + copy + ". Safety backup: " + (backups / safety[0]).string());

    EXPECT_EQ(customer_names().size(), 10u);
    EXPECT_EQ(customer_names().front(), "before 1");
    EXPECT_EQ(column_texts(*database, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(column_texts(*database, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});

    // The safety copy holds what the live database held just before.
    RawConnection raw(backups / safety[0], SQLITE_OPEN_READONLY);
    // The count is 10 - 1 + 5 = 14, the state after the changes and before the restore.
    EXPECT_EQ(column_texts(raw.handle, "SELECT COUNT(*) FROM customers"), std::vector<std::string>{"14"});
}

TEST_F(RestoreTest, RestoredOlderCopyGainsTheCurrentColumns) {
    const std::string copy = make_copy("old.sqlite");
    {
        RawConnection raw(copy);
        // These two columns stand for a copy made before they were introduced. The layout check
        // must let their absence pass, and the restore must add them.
        raw.exec("ALTER TABLE currencies DROP COLUMN exchangeRateUsd;"
                 "ALTER TABLE paymentAllocations DROP COLUMN createdAt;");
    }
    auto restored = restore_backup(*database, backups, copy);
    ASSERT_TRUE(restored.ok()) << restored.error();
    const auto columns = column_texts(*database, "SELECT name FROM pragma_table_info('currencies')");
    // ALTER TABLE adds a column at the end of the table, so a column added during the restore is
    // the last one.
    EXPECT_EQ(columns.back(), "exchangeRateUsd");
    EXPECT_EQ(column_texts(*database, "SELECT name FROM pragma_table_info('paymentAllocations')").back(), "createdAt");
}

TEST_F(RestoreTest, CopyInTheFirstLayoutIsBroughtToTodaysLayout) {
    // The first layout: the creation text alone, before any column migration
    // and before some indexes existed, written with other spacing and quoting.
    const fs::path copy = backups / "first.sqlite";
    {
        RawConnection raw(copy);
        std::string tables(db::schema_tables_sql());
        // The first pair changes only case, quoting and the IF NOT EXISTS, which must not count as
        // a different definition. The other two take out columns added later, and the third also
        // leaves an SQL comment in the statement. If the schema text is reworded, the ASSERT below
        // stops the test before it could pass on unchanged text.
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"CREATE TABLE IF NOT EXISTS customers (", "create table \"customers\"("},
                 {"    referenceNumber TEXT,\n    notes TEXT,\n    createdAt TEXT\n", "    referenceNumber TEXT,\n    notes TEXT\n"},
                 {"    allocatedAmountMinor INTEGER NOT NULL,\n    allocationDate TEXT,\n    createdAt TEXT\n",
                  "    allocatedAmountMinor INTEGER NOT NULL -- amounts in minor units\n"}}) {
            const auto at = tables.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            tables.replace(at, from.size(), to);
        }
        raw.exec(tables);
        raw.exec("CREATE INDEX idx_tasks_status ON tasks (status);");
        raw.exec("INSERT INTO customers (id, customerCode, name, mobile, createdAt, updatedAt) "
                 "VALUES ('old-1', 'O1', 'from the first layout', '+963', '2024-01-01', '2024-01-01');"
                 "INSERT INTO paymentAllocations (id, paymentId, obligationId, allocatedAmountMinor) VALUES ('a1', 'p1', 'o1', 5);"
                 "INSERT INTO schema_version VALUES (1, '2024-01-01');");
    }
    auto restored = restore_backup(*database, backups, copy.string());
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(customer_names(), std::vector<std::string>{"from the first layout"});
    EXPECT_EQ(column_texts(*database, "SELECT name FROM pragma_table_info('paymentAllocations')").back(), "createdAt");
    // In LIKE the underscore stands for any one character, so the pattern means "idx" and at least
    // one more. The indexes SQLite makes for unique columns are named sqlite_autoindex_ and are
    // not counted.
    EXPECT_EQ(column_texts(*database, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'"),
              std::vector<std::string>{"32"});
    // And a new customer can be written.
    insert_customers(*database, 500, 1, "new ");
    EXPECT_EQ(customer_names().size(), 2u);
}

TEST_F(RestoreTest, CopyThatBecomesUtf16AfterItsCheckIsPutBackAndTheConnectionWorks) {
    const std::string copy = make_copy("Zelvora_2026-03-14_093005_v1.2.0.sqlite");
    // The new names exist only in the live database, so finding them again later proves that the
    // previous state came back and not the copy's.
    exec(*database, "UPDATE customers SET name = 'current ' || id;");
    const auto current = customer_names();
    const fs::path utf16 = dir / "utf16.sqlite";
    make_utf16_database(utf16);

    // Written over in place after the checks, as a copy being replaced meanwhile would be.
    auto restored = detail::restore_backup_with_hook(*database, backups, copy, [&] {
        std::string bytes = read_file(utf16);
        bytes[27] = static_cast<char>(bytes[27] + 1);  // the change counter: open connections re-read
        // Truncating rewrites the same file instead of putting a new one in its place, so a
        // connection that already has the copy open meets the new bytes. The stream is flushed and
        // closed when the hook returns.
        std::ofstream out(copy, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
        out << bytes;
    });
    ASSERT_FALSE(restored.ok());
    EXPECT_TRUE(restored.error().starts_with("integrity_check query failed: ")) << restored.error();
    EXPECT_TRUE(restored.error().ends_with("; the previous database was put back")) << restored.error();
    EXPECT_EQ(customer_names(), current);
    // A write shows that the connection is still usable after the failed restore. Reopening the
    // file below shows that the row also reached the disk.
    insert_customers(*database, 500, 1, "later ");
    EXPECT_EQ(customer_names().size(), current.size() + 1);

    database.reset();
    database = open_database(data / "zelvora.sqlite");
    EXPECT_EQ(customer_names().size(), current.size() + 1);
    EXPECT_EQ(customer_names().front(), current.front());
}

TEST_F(RestoreTest, SafetyRotationKeepsTwentyAndMayMoveTheCopyBeingRestored) {
    // The 2019 date makes this copy older than the twenty that follow, and so the first to go when
    // old copies are rotated out. With the safety copy there are 1 + 20 + 1 = 22 files, of which
    // 20 may remain listed.
    const std::string copy = make_copy(auto_backup_name("2019-01-01_000000", kAppVersion));
    for (int day = 1; day <= 20; ++day) {
        // The day is padded to two digits so that names sort by date: "09" comes before "10",
        // whereas "9" would come after it.
        write_file(backups / auto_backup_name("2021-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                                                  "_000000",
                                              kAppVersion),
                   "x");
    }
    exec(*database, "DELETE FROM customers;");

    auto restored = restore_backup(*database, backups, copy);
    ASSERT_TRUE(restored.ok()) << restored.error();
    // The live table was emptied, so the ten customers can only come from the copy, even though
    // that file now lies in the trash folder.
    EXPECT_EQ(customer_names().size(), 10u);
    auto listed = list_backups(backups);
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(listed.value().size(), 20u);
    EXPECT_TRUE(fs::exists(backups / ".trash" / fs::path(copy).filename()));
}

// Overwrites the cell area of a table's first page and bumps the change
// counter so open connections drop what they cached.
void damage_table_pages(const std::string& file, const std::string& table) {
    int root = 0;
    int page_size = 0;
    {
        // The connection is closed before the file is written through a stream, so SQLite holds
        // nothing open on it here.
        RawConnection raw(file, SQLITE_OPEN_READONLY);
        root = std::stoi(column_texts(raw.handle, "SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'")[0]);
        page_size = std::stoi(column_texts(raw.handle, "PRAGMA page_size")[0]);
    }
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    // Pages are numbered from 1, and 8 bytes are skipped to keep the header of a leaf page. For
    // root page 5 and pages of 4096 bytes the position is 4 * 4096 + 8 = 16392.
    f.seekp(static_cast<std::streamoff>(root - 1) * page_size + 8);
    // Read as two-byte cell positions these bytes give 0x7f7f = 32639, far beyond a page of 4096
    // bytes, so the table can no longer be read as sound.
    const std::string junk(200, '\x7f');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    std::array<unsigned char, 4> counter{};
    f.seekg(24);
    f.read(reinterpret_cast<char*>(counter.data()), 4);
    // The counter is big-endian, so its last byte is the lowest. A step from 255 to 0 loses the
    // carry, but the value still differs, which is all an open connection looks for.
    counter[3] = static_cast<unsigned char>(counter[3] + 1);
    // A file stream needs a seek between reading and writing, even when it returns to the same
    // place.
    f.seekp(24);
    f.write(reinterpret_cast<const char*>(counter.data()), 4);
}

TEST_F(RestoreTest, FailedCheckAfterTheCopyPutsTheSafetyCopyBack) {
    const std::string copy = make_copy("Zelvora_2026-03-14_093005_v1.2.0.sqlite");
    exec(*database, "UPDATE customers SET name = 'current ' || id;");
    const auto current = customer_names();

    // The hook runs once the copy has passed its checks, so the damage is first noticed in the
    // live database after copying. Damaging the file earlier would only repeat the "damaged"
    // refusal.
    auto restored = detail::restore_backup_with_hook(*database, backups, copy,
                                                     [&] { damage_table_pages(copy, "customers"); });
    ASSERT_FALSE(restored.ok());
    EXPECT_TRUE(restored.error().starts_with("Post-restore integrity check FAILED: ")) << restored.error();
    EXPECT_EQ(column_texts(*database, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(customer_names(), current);
}

TEST_F(RestoreTest, ACopyThatWouldNotOpenAtTheNextStartIsPutBack) {
    const std::string copy = make_copy("Zelvora_2026-03-14_093005_v1.2.0.sqlite");
    exec(*database, "UPDATE customers SET name = 'current ' || id;");
    const auto current = customer_names();

    // Changed after it was checked, as a copy being written over meanwhile would be.
    auto restored = detail::restore_backup_with_hook(*database, backups, copy, [&] {
        RawConnection raw(copy);
        raw.exec(kCustomersWithoutCode);
    });
    ASSERT_FALSE(restored.ok());
    // The copy is still a sound database here, so an integrity check alone would accept it. The
    // error comes from preparing the schema, where an index needs the missing column.
    EXPECT_EQ(restored.error(),
              "The restored database cannot be opened (Failed to create indexes: no such column: customerCode); "
              "the previous database was put back");
    EXPECT_EQ(customer_names(), current);
    EXPECT_EQ(column_texts(*database, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});

    // And the file opens as at a start.
    database.reset();
    EXPECT_NO_THROW(database = open_database(data / "zelvora.sqlite"));
}

TEST_F(RestoreTest, RestoresInQuickSuccessionEachKeepASafetyCopy) {
    const std::string copy = make_copy("Zelvora_2026-03-14_093005_v1.2.0.sqlite");
    // The three restores may well fall within the same second, while the time in a backup name
    // such as 093005 goes no finer. Three safety copies at the end prove that none took the name
    // of another.
    for (int i = 0; i < 3; ++i) {
        auto restored = restore_backup(*database, backups, copy);
        ASSERT_TRUE(restored.ok()) << "restore " << i << ": " << restored.error();
    }
    EXPECT_EQ(restore_copies().size(), 3u);
    EXPECT_EQ(customer_names().size(), 10u);
}

TEST_F(RestoreTest, PoisonedLockIsReportedBeforeAnyCopy) {
    const std::string copy = make_copy("Zelvora_2026-03-14_093005_v1.2.0.sqlite");
    // Poisoning has to come after make_copy, which needs the lock itself.
    db::poison_for_tests(*database);
    auto restored = restore_backup(*database, backups, copy);
    ASSERT_FALSE(restored.ok());
    EXPECT_EQ(restored.error(), kPoisoned);
    EXPECT_TRUE(restore_copies().empty());
}

class ChecksumTest : public RestoreTest {
protected:
    // These are the folders a file may lie in to be checksummed. Unlike copies to be restored,
    // files may also lie deeper inside them, as the one in .trash below shows.
    std::vector<fs::path> allowed() const { return {data, backups}; }
};

TEST_F(ChecksumTest, DigestsMatchKnownValuesAndWholeReads) {
    write_file(data / "empty.txt", "");
    write_file(data / "abc.txt", "abc");
    std::string block(8192, '\0');
    // The pattern repeats every 251 bytes, which does not divide evenly into blocks of a power of
    // two. A block skipped, repeated or swapped while reading would therefore change the digest.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 % 251);
    write_file(backups / "block.bin", block);
    write_file(backups / "block-plus.bin", block + "z");

    EXPECT_EQ(compute_file_checksum((data / "empty.txt").string(), allowed()).value(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(compute_file_checksum((data / "abc.txt").string(), allowed()).value(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The files are 8192 and 8193 bytes long, to cover a read that ends exactly at a block and one
    // with a single byte left over. The expected value is computed over the whole content in one
    // go.
    EXPECT_EQ(compute_file_checksum((backups / "block.bin").string(), allowed()).value(), sha256_at_once(block));
    EXPECT_EQ(compute_file_checksum((backups / "block-plus.bin").string(), allowed()).value(),
              sha256_at_once(block + "z"));
    fs::create_directories(backups / ".trash");
    write_file(backups / ".trash" / "deep.txt", "abc");
    EXPECT_EQ(compute_file_checksum((backups / ".trash" / "deep.txt").string(), allowed()).value(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(ChecksumTest, FilesOutsideOurFoldersAreNotFound) {
    fs::create_directories(dir / "elsewhere");
    write_file(dir / "elsewhere" / "secret.txt", "x");
    fs::create_symlink(dir / "elsewhere" / "secret.txt", data / "link.txt");
    // The list must consist of std::string throughout for its type to be deduced, hence the
    // explicit std::string around the first and last entries. The data folder itself is also among
    // the paths that must not be found.
    for (const std::string& path :
         {std::string(), (dir / "elsewhere" / "secret.txt").string(), (data / "link.txt").string(),
          (data / ".." / "elsewhere" / "secret.txt").string(), (data / "missing.txt").string(), data.string(),
          std::string("/etc/passwd")}) {
        auto digest = compute_file_checksum(path, allowed());
        ASSERT_FALSE(digest.ok()) << path;
        EXPECT_EQ(digest.error(), "File not found: " + path);
    }
}

TEST_F(ChecksumTest, AFolderFailsToOpen) {
    fs::create_directories(data / "inner");
    // A folder inside an allowed one passes the check of its place and fails only when it is read
    // as a file, so the answer carries the system's reason instead of "File not found".
    auto digest = compute_file_checksum((data / "inner").string(), allowed());
    ASSERT_FALSE(digest.ok());
    EXPECT_EQ(digest.error(), "Failed to open file " + (data / "inner").string() + ": Is a directory");
}

}  // namespace
}  // namespace zelvora::backup
