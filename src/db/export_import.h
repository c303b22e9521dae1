#pragma once
// The whole database as one JSON document, and back.

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace zelvora::db {

class Database;

// The backup document: appName, appVersion, checksum, data, exportedAt,
// recordCounts, schemaVersion (keys in byte order).
Result<nlohmann::json> db_export_all(Database& db);

// Replaces the tables the document carries, in one transaction, after a
// safety copy beside the database file. Answers the import result object
// (message, recordCounts, status).
Result<nlohmann::json> db_import_all(Database& db, const nlohmann::json& document);

}  // namespace zelvora::db
