/*
 * Checks how load_demo_scenario finds its file, replaces table contents and reports the outcome.
 * Each test starts with a new database filled by fill_every_table, writes a scenario into one of
 * two folders, loads it and compares the answer text and the stored rows. Snapshots taken through
 * db_export_all before and after a load show which tables changed. The failure cases run through
 * one parameterized test that expects both an exact start of the error text and an unchanged
 * snapshot.
 */
#include "db/demo_scenario.h"

#include <gtest/gtest.h>

#include "db/database.h"
#include "db/export_import.h"
#include "db/tests/transfer_fixture.h"

namespace zelvora::db {
namespace {

using namespace zelvora::testing_support;
using nlohmann::json;

// Holds the members an insert into customers needs here; one of the failure cases leaves out
// customerCode and expects a NOT NULL error. The Arabic name sends text beyond ASCII through the
// file and the database.
json customer(const std::string& id) {
    return {{"id", id}, {"customerCode", "C-" + id}, {"name", "عميل " + id}, {"mobile", "+963944000111"},
            {"createdAt", "2026-01-01T00:00:00Z"}, {"updatedAt", "2026-01-01T00:00:00Z"}};
}

json category(const std::string& id) { return {{"id", id}, {"name", "فئة"}, {"createdAt", "2026-01-01T00:00:00Z"}}; }

class DemoScenarioTest : public ::testing::Test {
protected:
    // Declared first because the paths and the database below are built from it. Members are
    // destroyed in reverse order, so the database goes before the folder it lives in.
    TempDir dir;
    fs::path resources = dir / "res";
    fs::path program = dir / "bin";
    std::unique_ptr<Database> database = open_database(dir / "zelvora.sqlite");

    void SetUp() override {
        fs::create_directories(resources);
        fs::create_directories(program);
        // Existing rows are what make a replaced table distinguishable from one that was left
        // alone.
        fill_every_table(*database);
    }

    // The order matters: the loader tries the folders in the order given, resources before
    // program.
    std::vector<fs::path> dirs() const { return {resources, program}; }

    void write_scenario(const json& data, const fs::path& folder) {
        fs::create_directories(folder);
        // The "note" beside "data" is there on purpose: loads are expected to succeed with a
        // foreign member at the top level.
        write_file(folder / std::string(kDemoScenarioFileName), json{{"note", "ignored"}, {"data", data}}.dump());
    }

    // Hands back the "data" part alone, so comparisons cover table contents and not the rest of
    // the export document.
    json snapshot() {
        auto document = db_export_all(*database);
        EXPECT_TRUE(document.ok());
        return document.value()["data"];
    }
};

TEST_F(DemoScenarioTest, MissingFileListsEverySearchedPath) {
    auto loaded = load_demo_scenario(*database, dirs());
    ASSERT_FALSE(loaded.ok());
    const std::string name(kDemoScenarioFileName);
    // Fixes the search order: within each folder the "resources" subfolder comes first, then the
    // folder itself, and the first folder is finished before the second is tried.
    EXPECT_EQ(loaded.error(), "Demo scenario file not found. Searched: " + (resources / "resources" / name).string() +
                                  " | " + (resources / name).string() + " | " + (program / "resources" / name).string() +
                                  " | " + (program / name).string());
}

TEST_F(DemoScenarioTest, FileBesideTheProgramIsFoundWhenTheResourceFolderHasNone) {
    // This is the third of the four candidates, so the loader has to pass over both places in the
    // resource folder.
    write_scenario({{"customers", json::array({customer("c1")})}}, program / "resources");
    auto loaded = load_demo_scenario(*database, dirs());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.value(), "Demo scenario loaded successfully (customers:1)");
}

TEST_F(DemoScenarioTest, ReplacesTheSixteenBusinessTablesOnly) {
    const json before = snapshot();
    // The users and currencies entries name real tables that a scenario must not touch, and
    // unknownTable holds a number instead of a record. All three must be ignored without an error
    // and stay out of the summary.
    write_scenario({{"customers", json::array({customer("c1"), customer("c2")})},
                    {"users", json::array({{{"id", "intruder"}}})},
                    {"currencies", json::array()},
                    {"unknownTable", json::array({1})}},
                   resources);
    auto loaded = load_demo_scenario(*database, dirs());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.value(), "Demo scenario loaded successfully (customers:2)");

    const json after = snapshot();
    for (const std::string kept : {"currencies", "exchangeRateHistory", "users", "application_settings"}) {
        EXPECT_EQ(after[kept], before[kept]) << kept;
    }
    const std::set<std::string> kept = {"currencies", "exchangeRateHistory", "users", "application_settings"};
    // Covers the other tables in the export: customers holds the two new rows, and each remaining
    // one must be empty although the scenario did not mention it.
    for (const auto& [table, rows] : after.items()) {
        if (kept.contains(table)) continue;
        EXPECT_EQ(rows.size(), table == "customers" ? 2u : 0u) << table;
    }
}

TEST_F(DemoScenarioTest, SummaryFollowsTheFillingOrder) {
    // The file's objects keep their members sorted by name, customers before serviceCategories,
    // yet the summary expects serviceCategories first. The order thus comes from the loader and
    // not from the file. An empty array and a value that is not an array are both left out of the
    // summary.
    write_scenario({{"customers", json::array({customer("c1")})},
                    {"serviceCategories", json::array({category("cat-1"), category("cat-2")})},
                    {"messageTemplates", json::array({{{"id", "t1"}, {"name", "n"}, {"body", "b"}, {"createdAt", "t"}}})},
                    {"notificationInstances", json::array()},
                    {"tasks", "not an array"}},
                   resources);
    auto loaded = load_demo_scenario(*database, dirs());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.value(), "Demo scenario loaded successfully (serviceCategories:2, customers:1, messageTemplates:1)");

    // An empty "data" object is still a valid scenario: it clears the customer loaded above and
    // leaves nothing between the parentheses.
    write_scenario(json::object(), resources);
    loaded = load_demo_scenario(*database, dirs());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.value(), "Demo scenario loaded successfully ()");
    EXPECT_EQ(count_rows(*database, "customers"), 0);
}

// Only c2 has an email, so c1 must end with NULL there, shown as "-". The third record repeats the
// id c1 and replaces the first. The summary counts records read, 3, while the table ends with two
// rows.
TEST_F(DemoScenarioTest, RecordsMayCarryDifferentMembersAndRepeatedIdsKeepTheLast) {
    json first = customer("c1");
    first.erase("mobile");
    first["mobile"] = "1";
    json second = customer("c2");
    second["email"] = "c2@example.com";
    json repeat = customer("c1");
    repeat["name"] = "last";
    write_scenario({{"customers", json::array({first, second, repeat})}}, resources);
    auto loaded = load_demo_scenario(*database, dirs());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.value(), "Demo scenario loaded successfully (customers:3)");
    EXPECT_EQ(column_texts(*database, "SELECT id || ':' || name || ':' || ifnull(email, '-') FROM customers ORDER BY id"),
              (std::vector<std::string>{"c1:last:-", "c2:عميل c2:c2@example.com"}));
}

// One broken scenario file and the answer expected for it. The label becomes part of the test
// name, so it may hold only letters, digits and underscores.
struct ScenarioFailure {
    std::string label;
    std::string content;  // the file's bytes; "<dir>" makes the candidate a folder
    std::string error;    // "{p}" stands for the file's path
};

class DemoScenarioFailureTest : public DemoScenarioTest, public ::testing::WithParamInterface<ScenarioFailure> {};

TEST_P(DemoScenarioFailureTest, AnswersItsTextAndChangesNothing) {
    // The first place the loader looks, so the broken file is the one it meets.
    const fs::path file = resources / "resources" / std::string(kDemoScenarioFileName);
    fs::create_directories(file.parent_path());
    // A folder with the file's name exists but cannot be read as a file, which gives a read error
    // instead of "not found".
    if (GetParam().content == "<dir>") fs::create_directories(file);
    else write_file(file, GetParam().content);
    const json before = snapshot();

    auto loaded = load_demo_scenario(*database, dirs());
    ASSERT_FALSE(loaded.ok());
    std::string expected = GetParam().error;
    if (auto at = expected.find("{p}"); at != std::string::npos) expected.replace(at, 3, file.string());
    // Only the start is compared, because some messages go on with details from the system or the
    // parser after the colon.
    EXPECT_TRUE(loaded.error().starts_with(expected)) << loaded.error();
    // Several cases fail after valid records have been met, so equality here means that the
    // clearing of tables and the earlier inserts were undone as well.
    EXPECT_EQ(snapshot(), before);
}

std::string with_data(const json& data) { return json{{"data", data}}.dump(); }

// The cases move from reading through parsing and the shape of the document to single records and
// inserts. A lone \xff is not valid UTF-8 and counts as a read error, while a byte order mark is
// valid UTF-8 and is expected to fail in parsing. A bad first record has a different text from a
// bad later one. With the numeric id 5 the message shows "id=?", since only a string id is
// printed.
INSTANTIATE_TEST_SUITE_P(
    Files, DemoScenarioFailureTest,
    ::testing::Values(
        ScenarioFailure{"folder", "<dir>", "Failed to read demo scenario at {p}: "},
        ScenarioFailure{"not_utf8", "{\"data\": {\"customers\": [\"\xff\"]}}", "Failed to read demo scenario at {p}: "},
        ScenarioFailure{"byte_order_mark", "\xEF\xBB\xBF" + with_data(json::object()), "Failed to parse demo scenario: "},
        ScenarioFailure{"not_json", "{data:", "Failed to parse demo scenario: "},
        ScenarioFailure{"no_data", "{\"other\": 1}", "Demo scenario missing 'data' field"},
        ScenarioFailure{"top_is_array", "[1]", "Demo scenario missing 'data' field"},
        ScenarioFailure{"data_not_object", "{\"data\": [1]}", "Demo scenario 'data' field is not an object"},
        ScenarioFailure{"first_not_object", with_data({{"customers", json::array({1, customer("c1")})}}),
                        "Table 'customers': first record is not an object"},
        ScenarioFailure{"middle_not_object",
                        with_data({{"serviceCategories", json::array({category("cat-1")})},
                                   {"customers", json::array({customer("c1"), "x", customer("c2")})}}),
                        "Table 'customers': record is not an object"},
        ScenarioFailure{"insert_without_string_id",
                        with_data({{"customers", json::array({customer("c1"), json{{"id", 5}, {"name", "n"}}})}}),
                        "Failed to insert into 'customers' (id=?): NOT NULL constraint failed: customers.customerCode"},
        ScenarioFailure{"unknown_column",
                        with_data({{"customers", json::array({customer("c1"), [] {
                                                                  json c = customer("c2");
                                                                  // Pasted unescaped into a quoted column list, this
                                                                  // name would end the quotes and begin another
                                                                  // statement. The expected message repeats it whole,
                                                                  // as one unknown column, so it must reach SQLite as
                                                                  // a single identifier.
                                                                  c["x\" TEXT); DROP TABLE users; --"] = 1;
                                                                  return c;
                                                              }()})}}),
                        "Failed to insert into 'customers' (id=c2): table customers has no column named "
                        "x\" TEXT); DROP TABLE users; --"}),
    [](const auto& info) { return info.param.label; });

// Loads the scenario from the source tree, so an edit to that file which no longer fits the schema
// fails here. The expected prefix covers serviceCategories, and the loop asks for at least one row
// in each of eleven further tables.
TEST_F(DemoScenarioTest, ShippedScenarioLoadsIntoEveryBusinessTable) {
    const fs::path shipped = fs::path(ZELVORA_SOURCE_DIR) / "resources";
    auto loaded = load_demo_scenario(*database, {shipped});
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_TRUE(loaded.value().starts_with("Demo scenario loaded successfully (serviceCategories:")) << loaded.value();
    for (const char* table : {"customers", "serviceDefinitions", "customerServices", "serviceCycles", "tasks",
                              "financialObligations", "paymentsReceived", "paymentAllocations", "companyPayables",
                              "paymentsMade", "communicationLogs"}) {
        EXPECT_GT(count_rows(*database, table), 0) << table;
    }
    // integrity_check answers the single row "ok" when it finds no problem; it does not look at
    // foreign keys.
    EXPECT_EQ(column_texts(*database, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

TEST_F(DemoScenarioTest, PoisonedLockHasItsOwnText) {
    // A valid file is written first so that the failure can only come from the lock and not from
    // the search or the parsing.
    write_scenario(json::object(), resources);
    poison_for_tests(*database);
    auto loaded = load_demo_scenario(*database, dirs());
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), "Failed to lock database: poisoned lock: another task failed inside");
}

}  // namespace
}  // namespace zelvora::db
