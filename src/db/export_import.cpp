/*
 * Writes the 20 application tables into one JSON document and loads such a document back. Export
 * builds the text by hand under the lock: rows per table first, then counts, checksum and version
 * around them; db_export_all only parses that text. Import checks the document's outer shape and
 * name, puts a safety copy beside the database file, then replaces table after table in a single
 * transaction. The order matters: nothing is copied or deleted until the outer shape has passed,
 * and the copy is made before the transaction begins.
 */
#include "db/export_import.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include <openssl/evp.h>
#include <sqlite3.h>

#include "backup/backup_copies.h"
#include "backup/vacuum_copy.h"
#include "common/app_version.h"
#include "common/path_text.h"
#include "common/text.h"
#include "db/database.h"
#include "db/db_error.h"
#include "db/json_values.h"
#include "db/record_insert.h"
#include "db/statement.h"
#include "db/timestamps.h"

namespace zelvora::db {
namespace {

namespace fs = std::filesystem;

// Exports carry this name; import accepts it or the one below, so documents under either name
// load.
constexpr std::string_view kProductName = "Zelvora";
constexpr std::string_view kEarlierProductName = "Norvix Quorvane";

// Hashes prefix and body as if they were joined, without building the joined string; answers 64
// lowercase hex digits.
std::string sha256_hex(std::string_view prefix, std::string_view body) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx, prefix.data(), prefix.size());
    EVP_DigestUpdate(ctx, body.data(), body.size());
    EVP_DigestFinal_ex(ctx, digest.data(), &length);
    EVP_MD_CTX_free(ctx);
    return lower_hex({digest.data(), length});
}

// Appends one table's rows as a JSON array; answers the row count.
Result<std::size_t> append_table_rows(sqlite3* db, std::string_view table, std::string& out) {
    const std::string name(table);
    // The name goes in unquoted, which holds because the caller passes only EXPORT_TABLES entries.
    // Without an ORDER BY, rows come in the order SQLite yields them.
    auto stmt = Statement::prepare(db, "SELECT * FROM " + name);
    if (!stmt) return fail("Export prepare error on " + name + ": " + stmt.error());
    const RowWriter writer(stmt.value().get());
    std::size_t count = 0;
    out += '[';
    for (;;) {
        const int rc = stmt.value().step();
        if (rc == SQLITE_DONE) break;
        // On failure out keeps a half-written array; db_export_all_text then returns the error and
        // drops it.
        if (rc != SQLITE_ROW) return fail("Export row error on " + name + ": " + last_error(db));
        if (count++ > 0) out += ',';
        writer.append_row(out);
    }
    out += ']';
    return count;
}

// Table names in ascending byte order, as the document's objects list them.
std::vector<std::string_view> tables_in_byte_order() {
    std::vector<std::string_view> names(EXPORT_TABLES.begin(), EXPORT_TABLES.end());
    std::sort(names.begin(), names.end());
    return names;
}

std::string utc_compact_stamp() { return format_utc_time(std::time(nullptr), "%Y%m%d_%H%M%S"); }

// The main database's file, or nothing for a database without one.
std::optional<fs::path> main_database_file(sqlite3* db) {
    // The first row is the main database, and column 2 is its file, empty for an in-memory or
    // temporary one. The text belongs to the statement, so it is copied into a path before the
    // statement goes.
    auto stmt = Statement::prepare(db, "PRAGMA database_list");
    if (!stmt || stmt.value().step() != SQLITE_ROW) return std::nullopt;
    const unsigned char* file = sqlite3_column_text(stmt.value().get(), 2);
    if (!file || *file == '\0') return std::nullopt;
    return fs::path(reinterpret_cast<const char*>(file));
}

// "backup_pre_import_<stamp>.db", with a counter when that name is taken, so
// no earlier safety copy is ever replaced.
fs::path free_safety_copy_path(const fs::path& folder) {
    const std::string base = "backup_pre_import_" + utc_compact_stamp();
    fs::path candidate = folder / (base + ".db");
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as taken. When the
    // plain name is taken, the next tries end in _2.db, _3.db and so on.
    for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n) {
        candidate = folder / (base + "_" + std::to_string(n) + ".db");
    }
    return candidate;
}

// Safety copy beside the database file, taken with "VACUUM INTO" so what
// still sits in the write-ahead log is in it too.
Result<void> write_safety_copy(sqlite3* db) {
    const auto file = main_database_file(db);
    if (!file) return {};
    const fs::path folder = file->has_parent_path() ? file->parent_path() : fs::path(".");
    // Finding a free name and writing the copy are separate steps, so the name can be lost in
    // between. attempt runs from 0 to 3: at most four tries, and any other error ends the loop at
    // once.
    for (int attempt = 0;; ++attempt) {
        const fs::path target = free_safety_copy_path(folder);
        auto copied = backup::vacuum_into_new_file(db, target);
        if (copied) {
            logger()->info("Pre-import backup created at: {}", display_path(target));
            return {};
        }
        // Someone took the name meanwhile: pick the next free one.
        if (copied.error() == backup::kOutputFileExists && attempt < 3) continue;
        return fail("Failed to create backup at " + display_path(target) + ": " + copied.error());
    }
}

// Empties one table and fills it from the document's records; answers the count.
Result<std::int64_t> import_table(sqlite3* db, std::string_view table, const nlohmann::json& records) {
    const std::string name(table);
    // Runs before the records are looked at, so an empty array empties the table. Later failures
    // here rely on the caller's open transaction to keep this delete from being committed.
    if (auto cleared = execute_script(db, "DELETE FROM " + quote_identifier(table)); !cleared) {
        return fail("Failed to clear table " + name + ": " + cleared.error());
    }
    if (records.empty()) return std::int64_t{0};

    std::size_t position = 0;
    for (const auto& record : records) {
        ++position;
        if (!record.is_object()) {
            return fail("Import error on table " + name + ": record " + std::to_string(position) +
                        " is not an object");
        }
    }

    const std::vector<std::string> columns = union_of_keys(records);
    // Plain INSERT, unlike the demo loader: two records with the same primary key fail the import
    // instead of the later one winning.
    const std::string sql = insert_statement("INSERT INTO", table, columns);
    const auto insert_error = [&](const std::string& e) {
        return fail("Import INSERT error on table " + name + " record: " + e + " | SQL: " + sql);
    };

    auto existing = table_columns(db, table);
    if (!existing) return insert_error(existing.error());
    if (auto unknown = first_unknown_column(columns, existing.value())) {
        return insert_error(unknown_column_text(table, *unknown));
    }

    auto stmt = Statement::prepare(db, sql);
    if (!stmt) return insert_error(stmt.error());
    std::int64_t inserted = 0;
    for (const auto& record : records) {
        if (auto done = insert_record(db, stmt.value().get(), record, columns); !done) {
            return insert_error(done.error());
        }
        ++inserted;
    }
    return inserted;
}

Result<nlohmann::json> import_locked(sqlite3* db, const nlohmann::json& document) {
    // Writing a member back out is recursive: a document nested without bound
    // would overflow the stack.
    if (json_nesting_exceeds(document)) {
        return fail("Import data nests deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
    }
    const auto app_name = document.is_object() ? document.find("appName") : document.end();
    if (!document.is_object() || app_name == document.end() || !app_name->is_string()) {
        return fail("Missing appName in import data");
    }
    const auto& given_name = app_name->get_ref<const std::string&>();
    if (given_name != kProductName && given_name != kEarlierProductName) {
        return fail("Invalid appName in import data: expected 'Zelvora', got '" + given_name + "'");
    }
    const auto data = document.find("data");
    if (data == document.end() || !data->is_object()) return fail("Import data must contain a 'data' object");

    // Must come before the transaction: SQLite refuses VACUUM while one is open.
    if (auto copied = write_safety_copy(db); !copied) return std::move(copied).take_error();

    TransactionScope transaction(db);
    if (auto begun = transaction.begin(); !begun) return fail("Begin import transaction error: " + begun.error());

    nlohmann::json counts = nlohmann::json::object();
    for (std::string_view table : EXPORT_TABLES) {
        const std::string name(table);
        // Set first so the result lists all 20 tables. A table missing from data, or not an array
        // there, is not cleared and reports 0; an empty array clears it and also reports 0.
        counts[name] = 0;
        const auto records = data->find(name);
        if (records == data->end() || !records->is_array()) continue;
        auto inserted = import_table(db, table, *records);
        if (!inserted) return std::move(inserted).take_error();
        counts[name] = inserted.value();
    }

    if (auto committed = transaction.commit(); !committed) {
        return fail("Import transaction commit error (rolled back): " + committed.error());
    }
    logger()->info("Import completed successfully");

    nlohmann::json result = nlohmann::json::object();
    result["message"] = "Data imported successfully";
    result["recordCounts"] = std::move(counts);
    result["status"] = "success";
    return result;
}

}  // namespace

Result<std::string> db_export_all_text(Database& db) {
    try {
        // Held until the text is complete, so no other user of this connection can change a table
        // between two reads.
        auto guard = db.lock();
        if (!guard) return fail(std::string(LOCK_POISONED_TEXT));
        sqlite3* handle = guard.value().handle();

        // Tables are read in export order (the checksum's order); the document
        // lists them in byte order.
        std::map<std::string_view, std::string> rows;
        std::map<std::string_view, std::size_t> counts;
        std::string checksum_prefix;
        for (std::string_view table : EXPORT_TABLES) {
            auto count = append_table_rows(handle, table, rows[table]);
            if (!count) return std::move(count).take_error();
            counts[table] = count.value();
            // There is no separator between entries: 2 customers and 0 categories start the prefix
            // as "customers:2serviceCategories:0".
            checksum_prefix += std::string(table) + ":" + std::to_string(count.value());
        }

        std::string data = "{";
        std::string record_counts = "{";
        for (std::string_view table : tables_in_byte_order()) {
            // Both strings gain one member per pass, so the length of data decides the comma for
            // both; 1 means only the opening brace is there.
            if (data.size() > 1) {
                data += ',';
                record_counts += ',';
            }
            append_json_string(data, table);
            data += ':';
            data += rows[table];
            // Frees each table's text once it is copied, so the rows are not all held twice.
            rows[table].clear();
            rows[table].shrink_to_fit();
            append_json_string(record_counts, table);
            record_counts += ':' + std::to_string(counts[table]);
        }
        data += '}';
        record_counts += '}';

        // An empty schema_version gives 0 through COALESCE, and a failed query gives 0 below, so
        // the export still goes out.
        auto version = query_int(handle, "SELECT COALESCE(MAX(version), 0) FROM schema_version");

        // Members are added in byte order of their names, the same order nlohmann::json gives its
        // sorted objects.
        std::string document = R"({"appName":)";
        append_json_string(document, kProductName);
        document += R"(,"appVersion":)";
        append_json_string(document, kAppVersion);
        document += R"(,"checksum":)";
        // Covers the table:count prefix in export order, then the data object's text exactly as
        // embedded below; other spacing or member order would give another hash.
        append_json_string(document, sha256_hex(checksum_prefix, data));
        document += R"(,"data":)";
        document += data;
        document += R"(,"exportedAt":)";
        append_json_string(document, rfc3339_utc_now());
        document += R"(,"recordCounts":)";
        document += record_counts;
        document += R"(,"schemaVersion":)";
        append_json_string(document, std::to_string(version ? version.value() : 0));
        document += '}';
        return document;
    } catch (const std::exception& e) {
        return fail(std::string("Export serialization error: ") + e.what());
    }
}

// The lock is already free while the text is parsed.
Result<nlohmann::json> db_export_all(Database& db) {
    auto text = db_export_all_text(db);
    if (!text) return std::move(text).take_error();
    try {
        return nlohmann::json::parse(text.value());
    } catch (const nlohmann::json::exception& e) {
        return fail(std::string("Export serialization error: ") + e.what());
    }
}

Result<nlohmann::json> db_import_all(Database& db, const nlohmann::json& document) {
    try {
        auto guard = db.lock();
        if (!guard) return fail(std::string(LOCK_POISONED_TEXT));
        // Errors returned as values leave the mutex usable; an exception after rows changed passes
        // the guard first and poisons it.
        return import_locked(guard.value().handle(), document);
    } catch (const std::exception& e) {
        return fail(std::string("Import failed: ") + e.what());
    }
}

}  // namespace zelvora::db
