#pragma once
// Shared fixtures of the database tests: raw access to a database file, engine-level fault injection and recovery-code signing.

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spdlog/sinks/ostream_sink.h>

#include "common/tests/test_files.h"
#include "common/tests/test_keys.h"
#include "db/database.h"

struct sqlite3;

namespace zelvora::db::testing {

using testing_support::TempDir;

// A plain connection of its own to a database file (not the service's).
class RawDb {
public:
    explicit RawDb(const std::filesystem::path& file);
    ~RawDb();
    sqlite3* get() const { return db_; }
    void exec(const std::string& sql) const;                   // fails the test on error
    std::int64_t integer(const std::string& sql) const;        // first column of the first row
    std::optional<std::string> text(const std::string& sql) const;  // nullopt for NULL / no row
    std::vector<std::string> column(const std::string& sql) const;  // first column of every row, as text
    std::string dump() const;                                  // schema and rows, for comparing files

private:
    sqlite3* db_ = nullptr;
};

// Opens `file` with init_db; fails the test when it fails.
std::unique_ptr<Database> open_db(const std::filesystem::path& file);

// A test with a fresh database at <temporary folder>/zelvora.sqlite.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = open_db(file());
        ASSERT_TRUE(db);
    }
    std::filesystem::path file() const { return dir / "zelvora.sqlite"; }

    TempDir dir;
    std::unique_ptr<Database> db;
};

// Engine faults for every connection opened while alive: an authorizer that
// denies one action (optionally only for given arguments), and an interrupt of
// any statement whose SQL starts with `interrupt_prefix` when it is stepped.
struct Faults {
    int deny_action = -1;
    std::string deny_arg1;  // empty: any
    std::string deny_arg2;  // empty: any
    std::string interrupt_prefix;
};
class InjectFaults {
public:
    explicit InjectFaults(Faults faults);
    ~InjectFaults();
};

// Installs on one open connection an authorizer denying `action` (arg1 filter optional).
void deny_on_connection(sqlite3* db, int action, const std::string& arg1 = "");
void clear_authorizer(sqlite3* db);

// Collects the database logger's lines while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::string text() const { return stream_.str(); }

private:
    std::ostringstream stream_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

using testing_support::base64url;

// An Ed25519 key pair made at run time; signs recovery codes.
class RecoveryKey : public testing_support::TestEd25519Key {
public:
    RecoveryKey();
    const std::string& public_hex() const { return public_hex_; }
    // "base64url(message).base64url(signature)"
    std::string code(const std::string& message) const;

private:
    std::string public_hex_;
};

// Local date `days` away from today, YYYY-MM-DD.
std::string local_date_offset(int days);

}  // namespace zelvora::db::testing
