#pragma once
// The four SQL commands the page sends. Each takes the connection lock itself,
// answers a value or the error text the page shows, and never lets an exception
// out (one escaping while the lock is held poisons the lock first).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "db/database.h"

namespace zelvora::db {

// One element of a batch: the SQL text and its parameter array.
struct BatchStatement {
    std::string sql;
    nlohmann::json params = nlohmann::json::array();
};

// Runs the first statement of `sql`; answers the JSON text of the row array.
Result<std::string> db_select(Database& db, std::string_view sql, const nlohmann::json& params);

// Runs the first statement of `sql` in autocommit mode; answers the change count.
Result<std::int64_t> db_execute(Database& db, std::string_view sql, const nlohmann::json& params);

// Runs every statement in one transaction (all or nothing); answers the sum of change counts.
Result<std::int64_t> db_batch_execute(Database& db, const std::vector<BatchStatement>& statements);

// Row count of one of EXPORT_TABLES; any other name is refused before the lock.
Result<std::int64_t> db_count(Database& db, std::string_view table);

}  // namespace zelvora::db
