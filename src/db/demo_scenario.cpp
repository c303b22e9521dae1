/*
 * Finds the scenario JSON among the resource folders, checks it, and swaps its records into 16 of
 * the 20 application tables; currencies, exchangeRateHistory, users and application_settings are
 * not on its lists. load_demo_scenario takes the first readable candidate, reads and parses it
 * before it takes the database lock, then hands the data object to replace_business_tables. That
 * clears every listed table and refills them through fill_table inside one transaction, so the new
 * rows and the deletes are committed together. Expected failures travel back as Result texts, and
 * exceptions are turned into one at the outer function.
 */
#include "db/demo_scenario.h"

#include <array>
#include <cerrno>
#include <exception>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "common/os_error.h"
#include "common/path_text.h"
#include "common/utf8.h"
#include "db/database.h"
#include "db/json_values.h"
#include "db/record_insert.h"
#include "db/statement.h"

namespace zelvora::db {
namespace {

namespace fs = std::filesystem;

// The business tables the scenario replaces, in clearing order.
constexpr std::array<std::string_view, 16> kClearingOrder = {
    "customers",          "serviceCategories", "serviceDefinitions", "customerServices",
    "serviceCycles",      "tasks",             "financialObligations", "paymentsReceived",
    "paymentAllocations", "companyPayables",   "paymentsMade",       "notificationRules",
    "messageTemplates",   "notificationInstances", "communicationLogs", "auditLogs",
};

// Categories and definitions first: customers' services refer to them.
constexpr std::array<std::string_view, 16> kFillingOrder = {
    "serviceCategories",  "serviceDefinitions", "customers",          "customerServices",
    "serviceCycles",      "tasks",              "financialObligations", "paymentsReceived",
    "paymentAllocations", "companyPayables",    "paymentsMade",       "notificationRules",
    "messageTemplates",   "notificationInstances", "communicationLogs", "auditLogs",
};

Result<std::string> read_whole_file(const fs::path& path) {
    const auto error_text = [&](const std::string& e) {
        return fail("Failed to read demo scenario at " + display_path(path) + ": " + e);
    };
    std::error_code ec;
    // A directory is turned away first because on Linux opening one as a stream can succeed and
    // fail only at the read, which would give a less clear text.
    if (fs::is_directory(path, ec)) return error_text(os_error_text(EISDIR));
    std::ifstream in(path, std::ios::binary);
    if (!in) return error_text(os_error_text(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return error_text("read error");
    std::string content = std::move(text).str();
    if (!is_valid_utf8(content)) return error_text("stream did not contain valid UTF-8");
    return content;
}

std::string record_id(const nlohmann::json& record) {
    const auto id = record.find("id");
    return id != record.end() && id->is_string() ? id->get<std::string>() : "?";
}

// Fills one table; answers how many records ran.
Result<std::int64_t> fill_table(sqlite3* db, std::string_view table, const nlohmann::json& records) {
    const std::string name(table);
    // front() needs a non-empty array; replace_business_tables skips empty ones before calling.
    if (!records.front().is_object()) return fail("Table '" + name + "': first record is not an object");
    for (const auto& record : records) {
        if (!record.is_object()) return fail("Table '" + name + "': record is not an object");
    }

    // One statement serves the whole table, so its columns are the union over all records: {id,
    // name} and {id, phone} give id, name and phone.
    const std::vector<std::string> columns = union_of_keys(records);
    const auto insert_error = [&](const nlohmann::json& record, const std::string& e) {
        return fail("Failed to insert into '" + name + "' (id=" + record_id(record) + "): " + e);
    };

    auto existing = table_columns(db, table);
    if (!existing) return insert_error(records.front(), existing.error());
    // Checked before preparing, so the error can name the first record that carries the unknown
    // column and not just the first of the table.
    if (auto unknown = first_unknown_column(columns, existing.value())) {
        for (const auto& record : records) {
            if (record.contains(*unknown)) return insert_error(record, unknown_column_text(table, *unknown));
        }
    }

    // With OR REPLACE a later record with the same primary key takes the earlier one's place. Both
    // are counted, so two such records answer 2 but leave one row.
    auto stmt = Statement::prepare(db, insert_statement("INSERT OR REPLACE INTO", table, columns));
    if (!stmt) return insert_error(records.front(), stmt.error());
    std::int64_t count = 0;
    for (const auto& record : records) {
        if (auto done = insert_record(db, stmt.value().get(), record, columns); !done) {
            return insert_error(record, done.error());
        }
        ++count;
    }
    return count;
}

Result<std::string> replace_business_tables(sqlite3* db, const nlohmann::json& data) {
    TransactionScope transaction(db);
    if (auto begun = transaction.begin(); !begun) return fail("Failed to begin transaction: " + begun.error());

    // All listed tables are emptied before the first is filled, so a table the scenario lacks, or
    // gives as an empty array or a non-array, ends up empty.
    for (std::string_view table : kClearingOrder) {
        if (auto cleared = execute_script(db, "DELETE FROM " + quote_identifier(table)); !cleared) {
            return fail("Failed to clear table '" + std::string(table) + "': " + cleared.error());
        }
    }

    std::string items;
    for (std::string_view table : kFillingOrder) {
        const auto records = data.find(std::string(table));
        if (records == data.end() || !records->is_array() || records->empty()) continue;
        auto count = fill_table(db, table, *records);
        if (!count) return std::move(count).take_error();
        // Gives "serviceCategories:4, serviceDefinitions:9" and so on in filling order; skipped
        // tables are not mentioned.
        if (!items.empty()) items += ", ";
        items += std::string(table) + ":" + std::to_string(count.value());
    }

    if (auto committed = transaction.commit(); !committed) {
        return fail("Failed to commit demo scenario: " + committed.error());
    }
    return "Demo scenario loaded successfully (" + items + ")";
}

}  // namespace

std::vector<fs::path> demo_scenario_candidates(const std::vector<fs::path>& resource_dirs) {
    std::vector<fs::path> candidates;
    for (const fs::path& dir : resource_dirs) {
        // An empty folder would turn into a path relative to the working directory.
        if (dir.empty()) continue;
        candidates.push_back(dir / "resources" / kDemoScenarioFileName);
        candidates.push_back(dir / kDemoScenarioFileName);
    }
    return candidates;
}

// The guard lives inside the try block, so an exception passes through it before the catch turns
// it into text. By the rule in database.h that poisons the mutex if rows had been written; a
// failure returned as a Result does not.
Result<std::string> load_demo_scenario(Database& db, const std::vector<fs::path>& resource_dirs) {
    try {
        const std::vector<fs::path> candidates = demo_scenario_candidates(resource_dirs);
        const fs::path* found = nullptr;
        // The first hit wins, and later candidates are not tried even if it fails to parse. found
        // points into candidates, which must therefore outlive it.
        for (const fs::path& candidate : candidates) {
            if (metadata_readable(candidate)) {
                found = &candidate;
                break;
            }
        }
        if (!found) {
            std::string list;
            for (const fs::path& candidate : candidates) {
                if (!list.empty()) list += " | ";
                list += display_path(candidate);
            }
            return fail("Demo scenario file not found. Searched: " + list);
        }

        auto text = read_whole_file(*found);
        if (!text) return std::move(text).take_error();

        // A byte-order mark is not JSON; the reader would skip it silently.
        if (text.value().starts_with("\xEF\xBB\xBF")) {
            return fail("Failed to parse demo scenario: byte-order mark at line 1 column 1");
        }
        auto parsed = parse_json_capped(text.value());
        if (!parsed) return fail("Failed to parse demo scenario: " + parsed.error());
        const nlohmann::json& scenario = parsed.value();
        const auto data = scenario.is_object() ? scenario.find("data") : scenario.end();
        if (!scenario.is_object() || data == scenario.end()) return fail("Demo scenario missing 'data' field");

        // Taken only after the file is read and parsed, so slow disk work does not hold up other
        // users of the connection.
        auto guard = db.lock();
        if (!guard) return fail("Failed to lock database: " + guard.error());
        if (!data->is_object()) return fail("Demo scenario 'data' field is not an object");
        return replace_business_tables(guard.value().handle(), *data);
    } catch (const std::exception& e) {
        return fail(std::string("Failed to load demo scenario: ") + e.what());
    }
}

}  // namespace zelvora::db
