#pragma once
// A connection of our own to a database file other than the live one.

#include <filesystem>
#include <string>

#include "common/result.h"

struct sqlite3;

namespace zelvora::backup {

class ReadOnlyConnection {
public:
    ReadOnlyConnection() = default;
    ReadOnlyConnection(ReadOnlyConnection&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    ReadOnlyConnection& operator=(ReadOnlyConnection&&) = delete;
    ReadOnlyConnection(const ReadOnlyConnection&) = delete;
    ReadOnlyConnection& operator=(const ReadOnlyConnection&) = delete;
    ~ReadOnlyConnection();

    // Opens with the read-only flag alone: never creates or writes the file.
    // The error is the engine's text.
    static Result<ReadOnlyConnection> open(const std::filesystem::path& path);

    sqlite3* get() const { return handle_; }

private:
    explicit ReadOnlyConnection(sqlite3* handle) : handle_(handle) {}
    sqlite3* handle_ = nullptr;
};

// The first column of the first row of "PRAGMA integrity_check" as text.
Result<std::string> integrity_check(sqlite3* db);

}  // namespace zelvora::backup
