#pragma once
// The whole database as one JSON document, and back.

#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace zelvora::db {

class Database;

// The backup document: appName, appVersion, checksum, data, exportedAt,
// recordCounts, schemaVersion (keys in byte order).
Result<nlohmann::json> db_export_all(Database& db);

// The same document as compact JSON text, written straight from the tables
// (what the page receives; no JSON tree is built for large databases).
Result<std::string> db_export_all_text(Database& db);

// Replaces the tables the document carries, in one transaction, after a
// safety copy beside the database file. Answers the import result object
// (message, recordCounts, status).
Result<nlohmann::json> db_import_all(Database& db, const nlohmann::json& document);

}  // namespace zelvora::db
