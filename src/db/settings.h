#pragma once
// Application settings: key/value texts in `application_settings`. The caller
// holds the connection (a Guard's handle, or the connection init_db is preparing).

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

struct sqlite3;

namespace zelvora::db {

// The stored TEXT value, or nothing (no row, a non-TEXT value, or any read failure).
std::optional<std::string> get_setting(sqlite3* db, std::string_view key);

// Stores the value (replacing the whole row, updated_at = datetime('now')); answers the engine's text on failure.
Result<void> set_setting(sqlite3* db, std::string_view key, std::string_view value);

}  // namespace zelvora::db
