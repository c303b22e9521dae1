#pragma once
// The database service's error kinds and the texts they render; every native
// error reaches the page as its text.

#include <string>
#include <string_view>

namespace zelvora::db {

// The text the SQL bridge, export, import and PIN reset answer for a poisoned lock.
inline constexpr std::string_view LOCK_POISONED_TEXT = "Lock poisoned";

enum class DbErrorKind { Sqlite, Json, Io, LockPoisoned, Validation };

struct DbError {
    DbErrorKind kind;
    std::string detail;  // unused for LockPoisoned

    // "SQLite error: {e}", "JSON error: {e}", "IO error: {e}", "Lock poisoned", "Validation error: {msg}".
    std::string text() const {
        switch (kind) {
        case DbErrorKind::Sqlite: return "SQLite error: " + detail;
        case DbErrorKind::Json: return "JSON error: " + detail;
        case DbErrorKind::Io: return "IO error: " + detail;
        case DbErrorKind::LockPoisoned: return std::string(LOCK_POISONED_TEXT);
        case DbErrorKind::Validation: return "Validation error: " + detail;
        }
        return detail;
    }
};

}  // namespace zelvora::db
