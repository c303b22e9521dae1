#pragma once
// The schema's creation text, the column migrations and the seed rows, run by init_db.

#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

struct sqlite3;

namespace zelvora::db {

// Environment variable holding the first owner's four-digit PIN for the seed row.
inline constexpr const char* FIRST_OWNER_PIN_ENV = "ZELVORA_FIRST_OWNER_PIN";

// CREATE TABLE IF NOT EXISTS text of the 21 tables.
std::string_view schema_tables_sql();

// CREATE INDEX IF NOT EXISTS text of the 32 indexes.
std::string_view schema_indexes_sql();

// Adds `column` of `type` to `table` unless a column of exactly that name exists.
Result<void> add_column_if_missing(sqlite3* db, std::string_view table, std::string_view column,
                                   std::string_view type);

// One add-column migration: `column` of `type` added to `table` when missing.
struct ColumnMigration {
    std::string_view table;
    std::string_view column;
    std::string_view type;
    bool fatal;  // a failure stops the set-up; otherwise it is logged and ignored
};

// The add-column migrations in the order they run.
std::span<const ColumnMigration> column_migrations();

// True for a column that the add-column migrations add to an older file.
bool added_by_migration(std::string_view table, std::string_view column);

// The eight add-column migrations: the first five fatal, the last three logged and ignored.
Result<void> run_column_migrations(sqlite3* db);

// Replaces plain PINs in users.pin_hash by their hashes, once (setting mig_pin_hash_v1).
Result<void> run_pin_hash_migration(sqlite3* db);

// Writes the schema_version row (1) when the table is empty.
Result<void> ensure_schema_version(sqlite3* db);

// INSERT OR IGNORE of the seed rows; failures are ignored.
void insert_seed_rows(sqlite3* db);

}  // namespace zelvora::db
