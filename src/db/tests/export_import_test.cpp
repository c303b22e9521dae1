/*
 * Exports a filled source database to a JSON document, imports documents into a separate target
 * database, and checks the outcome by exporting again or by reading the tables directly. The
 * fixture opens both databases under one temporary folder, the target in a subfolder of its own so
 * that the safety copies written beside it can be listed. Refused documents run as a parameterised
 * suite on the same fixture, each paired with its exact error text. Two exports are compared by
 * data, counts or checksum and not as whole documents, because exportedAt carries the time of the
 * export.
 */
#include "db/export_import.h"

#include <regex>

#include <gtest/gtest.h>

#include "db/database.h"
#include "db/json_values.h"
#include "db/statement.h"
#include "db/tests/transfer_fixture.h"

namespace zelvora::db {
namespace {

using namespace zelvora::testing_support;
using nlohmann::json;

class ExportImportTest : public ::testing::Test {
protected:
    // Must stay the first member: source is opened from it during construction, and since members
    // are destroyed in reverse order both databases are gone before the folder object is.
    TempDir dir;
    std::unique_ptr<Database> source = open_database(dir / "source.sqlite");
    std::unique_ptr<Database> target;

    void SetUp() override {
        // SQLite creates a missing database file but not a missing folder, so the folder has to
        // exist before the target is opened.
        fs::create_directories(dir / "target");
        target = open_database(dir / "target" / "zelvora.sqlite");
    }

    static json exported(Database& database) {
        auto document = db_export_all(database);
        // A fatal ASSERT cannot be used in a function that returns a value. A failed export is
        // therefore recorded here and the caller goes on with a null document.
        EXPECT_TRUE(document.ok()) << document.error();
        return document.ok() ? document.value() : json();
    }

    // Picks the copies by their name prefix, which leaves out the database itself and its
    // write-ahead log in the same folder.
    std::vector<std::string> safety_copies() const {
        std::vector<std::string> names;
        for (const auto& name : folder_names(dir / "target")) {
            if (name.starts_with("backup_pre_import_")) names.push_back(name);
        }
        return names;
    }
};

TEST_F(ExportImportTest, DocumentHasItsSevenMembersInByteOrder) {
    fill_every_table(*source);
    const json document = exported(*source);
    std::vector<std::string> keys;
    for (const auto& member : document.items()) keys.push_back(member.key());
    // The json type keeps object keys sorted, so this comparison mainly fixes which members exist;
    // a new or renamed member fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"appName", "appVersion", "checksum", "data", "exportedAt",
                                              "recordCounts", "schemaVersion"}));
    EXPECT_EQ(document["appName"], "Zelvora");
    EXPECT_EQ(document["appVersion"], "1.2.0");
    EXPECT_EQ(document["schemaVersion"], "1");
    // The whole string has to match: a fraction may be absent or have exactly 3, 6 or 9 digits,
    // and the zone is written as "+00:00", so an ending in "Z" would fail.
    EXPECT_TRUE(std::regex_match(document["exportedAt"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
        << document["exportedAt"];
    EXPECT_EQ(document["data"].size(), 20u);
    for (std::string_view table : EXPORT_TABLES) {
        const std::string name(table);
        EXPECT_EQ(document["recordCounts"][name], document["data"][name].size()) << name;
        // Demands a row in each exported table. Without this, a table the fill helper forgot would
        // pass the round-trip test below while proving nothing.
        EXPECT_GE(document["data"][name].size(), 1u) << name;
    }
    // JSON held in text columns travels as JSON; a blank in front keeps it text.
    const json& task = document["data"]["tasks"][0];
    EXPECT_TRUE(task["checklist"].is_array());
    EXPECT_EQ(task["checklist"][0]["text"], "DNS");
    const json& customer = document["data"]["customers"][0];
    EXPECT_EQ(customer["additionalDescription"], " [1]");
    EXPECT_EQ(customer["notes"], json::parse("[1,2,255]"));
    // The text starts like an array but does not parse as JSON, so it stays a string.
    EXPECT_EQ(document["data"]["auditLogs"][0]["newData"], "[x]");
}

// Each table read row by row through the shared row conversion.
json tables_through_row_conversion(Database& database) {
    json data = json::object();
    // Held until the function returns, so all tables are read under one lock.
    auto guard = database.lock();
    for (std::string_view table : EXPORT_TABLES) {
        auto stmt = Statement::prepare(guard.value().handle(), "SELECT * FROM " + std::string(table));
        json rows = json::array();
        while (stmt.value().step() == SQLITE_ROW) rows.push_back(row_to_json(stmt.value().get()));
        data[std::string(table)] = rows;
    }
    return data;
}

TEST_F(ExportImportTest, TextDocumentCarriesWhatTheRowConversionGives) {
    fill_every_table(*source);
    // A small and a very large real check that numbers written into the text parse back to the
    // values the row conversion gives.
    exec(*source, "UPDATE currencies SET exchangeRateUsd = 0.0001 WHERE code = 'USD';"
                  "UPDATE exchangeRateHistory SET rate = 1e300;");
    auto text = db_export_all_text(*source);
    ASSERT_TRUE(text.ok()) << text.error();
    const json document = json::parse(text.value());
    EXPECT_EQ(document["data"], tables_through_row_conversion(*source));
    // The checksum covers the data text exactly as it is sent.
    const std::string& sent = text.value();
    // The searched text is 7 characters long, so from lands on the opening brace of the data
    // object. The end is the comma before exportedAt, the member that follows data in byte order.
    const std::size_t from = sent.find(R"("data":)") + 7;
    const std::size_t to = sent.find(R"(,"exportedAt":)");
    std::string prefix;
    for (std::string_view table : EXPORT_TABLES) {
        // Names and counts are joined without a separator: three customers give "customers:3"
        // followed directly by the next table's name.
        prefix += std::string(table) + ":" + std::to_string(document["recordCounts"][std::string(table)].get<int>());
    }
    // Hashes the bytes cut from the sent text, not a new dump, so a difference in spacing or
    // number format would show.
    EXPECT_EQ(document["checksum"], sha256_at_once(prefix + sent.substr(from, to - from)));
}

TEST_F(ExportImportTest, ChecksumCoversCountsInExportOrderThenTheDataText) {
    std::string clear;
    // A newly opened database already holds seed rows, for example currencies and a user. They are
    // cleared so that the counts can be written out as fixed text.
    for (std::string_view table : EXPORT_TABLES) clear += "DELETE FROM " + std::string(table) + ";";
    exec(*source, clear);
    insert_customers(*source, 1, 1, "one");
    const json document = exported(*source);
    // Spelled out by hand and not built from EXPORT_TABLES, so reordering or renaming an entry of
    // that list, which would change the checksum, fails here.
    const std::string prefix =
        "customers:1serviceCategories:0serviceDefinitions:0customerServices:0serviceCycles:0tasks:0currencies:0"
        "financialObligations:0paymentsReceived:0paymentAllocations:0companyPayables:0paymentsMade:0"
        "notificationRules:0notificationInstances:0messageTemplates:0communicationLogs:0auditLogs:0"
        "exchangeRateHistory:0users:0application_settings:0";
    EXPECT_EQ(document["checksum"], sha256_at_once(prefix + document["data"].dump()));

    // A later export has its own time, yet the same checksum, because only the counts and the data
    // go into it.
    const json again = exported(*source);
    EXPECT_EQ(again["checksum"], document["checksum"]);
}

TEST_F(ExportImportTest, ExportErrorsAndTheMissingVersionTable) {
    // The version table is optional for an export, which then reports "0"; a missing data table,
    // as below, makes the whole export fail.
    exec(*source, "DROP TABLE schema_version;");
    EXPECT_EQ(exported(*source)["schemaVersion"], "0");

    exec(*source, "DROP TABLE tasks;");
    auto document = db_export_all(*source);
    ASSERT_FALSE(document.ok());
    EXPECT_EQ(document.error(), "Export prepare error on tasks: no such table: tasks");

    // Comes last because the lock stays unusable. The tasks table is still missing, so getting the
    // lock error shows that the lock is taken before any table is read.
    poison_for_tests(*source);
    document = db_export_all(*source);
    ASSERT_FALSE(document.ok());
    EXPECT_EQ(document.error(), "Lock poisoned");
}

TEST_F(ExportImportTest, ExportThenImportRoundTripsEveryTable) {
    fill_every_table(*source);
    const json before = exported(*source);

    auto imported = db_import_all(*target, before);
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(imported.value()["message"], "Data imported successfully");
    EXPECT_EQ(imported.value()["status"], "success");
    EXPECT_EQ(imported.value()["recordCounts"], before["recordCounts"]);
    // rfind with position 0 tries only the start of the text, so this is a "starts with" test.
    EXPECT_EQ(imported.value().dump().rfind(R"({"message":)", 0), 0u);

    const json after = exported(*target);
    // The target had seed rows of its own before the import; equal data means they were replaced,
    // not merged.
    EXPECT_EQ(after["data"], before["data"]);
    EXPECT_EQ(after["checksum"], before["checksum"]);
}

TEST_F(ExportImportTest, UsersAndSettingsSurviveADocumentWithoutThem) {
    fill_every_table(*source);
    json document = exported(*source);
    document["data"].erase("users");
    document["data"].erase("application_settings");
    exec(*target, "INSERT INTO application_settings (key, value, updated_at) VALUES ('auto_backup_count', '12', 'now');");
    // Joining id and hash into one text makes a changed hash as visible as a lost or added user.
    const auto users = column_texts(*target, "SELECT id || pin_hash FROM users ORDER BY id");
    const auto settings = column_texts(*target, "SELECT key || '=' || value FROM application_settings ORDER BY key");

    auto imported = db_import_all(*target, document);
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(imported.value()["recordCounts"]["users"], 0);
    EXPECT_EQ(imported.value()["recordCounts"]["application_settings"], 0);
    EXPECT_EQ(column_texts(*target, "SELECT id || pin_hash FROM users ORDER BY id"), users);
    EXPECT_EQ(column_texts(*target, "SELECT key || '=' || value FROM application_settings ORDER BY key"), settings);
    EXPECT_EQ(count_rows(*target, "customers"), 3);
}

TEST_F(ExportImportTest, ImportFailingAtTheTenthTableLeavesTheDatabaseUnchanged) {
    fill_every_table(*source);
    json document = exported(*source);
    // The error text below names this table, and the test's claim depends on its place: index 9 is
    // the tenth entry.
    ASSERT_EQ(EXPORT_TABLES[9], "paymentAllocations");
    // Repeats the first row with the same id, so the second insert breaks the primary key.
    document["data"]["paymentAllocations"].push_back(document["data"]["paymentAllocations"][0]);
    insert_customers(*target, 1, 4, "kept ");
    const json before = exported(*target);

    auto imported = db_import_all(*target, document);
    ASSERT_FALSE(imported.ok());
    EXPECT_EQ(imported.error(),
              "Import INSERT error on table paymentAllocations record: UNIQUE constraint failed: paymentAllocations.id"
              " | SQL: INSERT INTO \"paymentAllocations\" (\"allocatedAmountMinor\", \"allocationDate\", \"createdAt\", "
              "\"id\", \"obligationId\", \"paymentId\") VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    // The four customers put into the target are still there, so nothing the import did before the
    // failing insert was kept.
    EXPECT_EQ(exported(*target)["data"], before["data"]);
    // The copy is made before the failure and is not removed by it.
    EXPECT_EQ(safety_copies().size(), 1u);
}

struct RefusedDocument {
    std::string label;
    json document;
    std::string error;
};

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ImportRefusalTest : public ExportImportTest, public ::testing::WithParamInterface<RefusedDocument> {};

TEST_P(ImportRefusalTest, RefusedWithItsTextAndNothingChanged) {
    // Gives the target rows that could be lost, so that "nothing changed" is checked against real
    // content.
    insert_customers(*target, 1, 2, "kept ");
    const json before = exported(*target);
    auto imported = db_import_all(*target, GetParam().document);
    ASSERT_FALSE(imported.ok());
    EXPECT_EQ(imported.error(), GetParam().error);
    EXPECT_EQ(exported(*target)["data"], before["data"]);
}

// Start of the expected INSERT for the keys of customer(), in byte order and left open before
// updatedAt. The crafted key below sorts between name and updatedAt, so its text can be appended
// here.
const std::string kCustomerColumns =
    "INSERT INTO \"customers\" (\"createdAt\", \"customerCode\", \"id\", \"mobile\", \"name\"";

json customer(const std::string& id) {
    return {{"id", id}, {"customerCode", "C"}, {"name", "n"}, {"mobile", "m"}, {"createdAt", "t"}, {"updatedAt", "t"}};
}

// The cases follow the checks: application name, data object, shape of the records, then the
// engine's own refusal. Names are compared with letter case, and records are counted from 1, so a
// bad second element is "record 2". In the crafted column a double quote inside the key is doubled
// in the SQL, which keeps the whole key one column name; the engine then reports that name as
// unknown.
INSTANTIATE_TEST_SUITE_P(
    Documents, ImportRefusalTest,
    ::testing::Values(
        RefusedDocument{"null", json(), "Missing appName in import data"},
        RefusedDocument{"array", json::array({1}), "Missing appName in import data"},
        RefusedDocument{"no_name", {{"data", json::object()}}, "Missing appName in import data"},
        RefusedDocument{"number_name", {{"appName", 7}, {"data", json::object()}}, "Missing appName in import data"},
        RefusedDocument{"other_case",
                        {{"appName", "zelvora"}, {"data", json::object()}},
                        "Invalid appName in import data: expected 'Zelvora', got 'zelvora'"},
        RefusedDocument{"no_data", {{"appName", "Zelvora"}}, "Import data must contain a 'data' object"},
        RefusedDocument{"array_data",
                        {{"appName", "Zelvora"}, {"data", json::array()}},
                        "Import data must contain a 'data' object"},
        RefusedDocument{"first_not_object",
                        {{"appName", "Zelvora"}, {"data", {{"customers", json::array({1, customer("c1")})}}}},
                        "Import error on table customers: record 1 is not an object"},
        RefusedDocument{"later_not_object",
                        {{"appName", "Zelvora"}, {"data", {{"customers", json::array({customer("c1"), "x"})}}}},
                        "Import error on table customers: record 2 is not an object"},
        RefusedDocument{
            "crafted_column",
            {{"appName", "Zelvora"},
             {"data",
              {{"customers",
                json::array({customer("c1"), json{{"id", "c2"}, {"name\") VALUES (1); DROP TABLE users; --", 1}}})}}}},
            "Import INSERT error on table customers record: table customers has no column named "
            "name\") VALUES (1); DROP TABLE users; -- | SQL: " +
                kCustomerColumns +
                ", \"name\"\") VALUES (1); DROP TABLE users; --\", \"updatedAt\") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"},
        RefusedDocument{"missing_required",
                        {{"appName", "Zelvora"}, {"data", {{"customers", json::array({json{{"id", "c1"}}})}}}},
                        "Import INSERT error on table customers record: NOT NULL constraint failed: "
                        "customers.customerCode | SQL: INSERT INTO \"customers\" (\"id\") VALUES (?1)"}),
    [](const auto& info) { return info.param.label; });

TEST_F(ExportImportTest, EarlierProductNameIsAccepted) {
    // A second application name is accepted besides the main one. The empty data object names no
    // table, yet the answer still has a count for all 20.
    auto imported = db_import_all(*target, {{"appName", "Norvix Quorvane"}, {"data", json::object()}});
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(imported.value()["recordCounts"].size(), 20u);
}

TEST_F(ExportImportTest, ColumnsAreTheUnionOfAllRecordsKeys) {
    json first = customer("c1");
    json second = customer("c2");
    // Only the second record has an email. The INSERT must list the column for both, and the first
    // record gets NULL.
    second["email"] = "second@example.com";
    first["notes"] = json{{"b", 1}, {"a", 2}};
    auto imported = db_import_all(
        *target, {{"appName", "Zelvora"}, {"data", {{"customers", json::array({first, second})}, {"tasks", json::array()}}}});
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(column_texts(*target, "SELECT ifnull(email, '<null>') FROM customers ORDER BY id"),
              (std::vector<std::string>{"<null>", "second@example.com"}));
    // An object is stored as its compact text and comes back as an object.
    EXPECT_EQ(column_texts(*target, "SELECT notes FROM customers WHERE id = 'c1'"),
              std::vector<std::string>{R"({"a":2,"b":1})"});
    EXPECT_EQ(exported(*target)["data"]["customers"][0]["notes"], (json{{"a", 2}, {"b", 1}}));
    // A table whose array is empty ends up empty; tables not named stay.
    EXPECT_EQ(count_rows(*target, "tasks"), 0);
    EXPECT_EQ(count_rows(*target, "currencies"), 2);
}

TEST_F(ExportImportTest, ReactivationDayTravelsAndFilesWrittenWithoutItStillImport) {
    fill_every_table(*source);
    exec(*source, "UPDATE customerServices SET reactivationDate = '2026-06-15';");
    const json document = exported(*source);
    ASSERT_EQ(document["data"]["customerServices"][0]["reactivationDate"], "2026-06-15");
    ASSERT_TRUE(db_import_all(*target, document).ok());
    EXPECT_EQ(column_texts(*target, "SELECT reactivationDate FROM customerServices"),
              std::vector<std::string>{"2026-06-15"});

    // A file from before the column: its subscriptions arrive with no reactivation day.
    json older = document;
    // With the key gone from the rows, the INSERT no longer names the column. The target still
    // holds the day from the first import, so the NULL found below also shows that the old row was
    // replaced.
    for (json& row : older["data"]["customerServices"]) row.erase("reactivationDate");
    auto imported = db_import_all(*target, older);
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(imported.value()["recordCounts"]["customerServices"], document["data"]["customerServices"].size());
    EXPECT_EQ(column_texts(*target, "SELECT ifnull(reactivationDate, '<null>') FROM customerServices"),
              std::vector<std::string>{"<null>"});
}

TEST_F(ExportImportTest, SafetyCopyHoldsTheWriteAheadLogAndNeverReplacesAnEarlierOne) {
    insert_customers(*target, 1, 7, "in the log ");
    // Makes sure there are commits in the log file; with an empty log the test could not tell
    // whether a copy includes it.
    ASSERT_GT(fs::file_size(dir / "target" / "zelvora.sqlite-wal"), 0u);
    const json empty = {{"appName", "Zelvora"}, {"data", {{"customers", json::array()}}}};

    ASSERT_TRUE(db_import_all(*target, empty).ok());
    // The time in a copy's name has a resolution of one second, so two imports in a row can ask
    // for the same name; the optional number in the pattern below keeps them apart.
    ASSERT_TRUE(db_import_all(*target, empty).ok());
    const auto copies = safety_copies();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_TRUE(std::regex_match(copies[0], std::regex(R"(backup_pre_import_\d{8}_\d{6}(_\d+)?\.db)"))) << copies[0];

    std::vector<std::string> counts;
    for (const auto& name : copies) {
        RawConnection raw(dir / "target" / name, SQLITE_OPEN_READONLY);
        counts.push_back(column_texts(raw.handle, "SELECT COUNT(*) FROM customers")[0]);
    }
    std::sort(counts.begin(), counts.end());
    // The first copy holds the seven customers, the second was taken after the first import had
    // emptied the table. Sorting makes the check independent of the order of the file names.
    EXPECT_EQ(counts, (std::vector<std::string>{"0", "7"}));
}

TEST_F(ExportImportTest, RefusedDocumentsLeaveNoSafetyCopyAndPoisonIsReported) {
    // Without a data object the document is refused before the copy is made.
    ASSERT_FALSE(db_import_all(*target, {{"appName", "Zelvora"}}).ok());
    EXPECT_TRUE(safety_copies().empty());
    poison_for_tests(*target);
    // This document passes the checks of its shape, so the error can only come from the lock.
    auto imported = db_import_all(*target, {{"appName", "Zelvora"}, {"data", json::object()}});
    ASSERT_FALSE(imported.ok());
    EXPECT_EQ(imported.error(), "Lock poisoned");
}

}  // namespace
}  // namespace zelvora::db
