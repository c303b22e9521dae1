/*
 * Gives the database tests a second, plain connection for looking into a file, and ways to make
 * SQLite fail on demand. Faults travel through globals: InjectFaults fills them and registers a
 * hook that SQLite runs for each new connection, and the callbacks read them again whenever the
 * engine asks. An InjectFaults therefore has to exist before the connection it should affect is
 * opened, and two at once would share one setting. Helpers report trouble with ADD_FAILURE, which
 * marks the test as failed but lets it run on, so they still return a value.
 */
#include "db_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include <sqlite3.h>

#include "common/text.h"

namespace zelvora::db::testing {

RawDb::RawDb(const std::filesystem::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "cannot open " << file;
    // Waits up to five seconds for a lock held by another connection to the same file before
    // answering SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 5000);
}

RawDb::~RawDb() { sqlite3_close_v2(db_); }

void RawDb::exec(const std::string& sql) const {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        ADD_FAILURE() << "SQL failed: " << (error ? error : "?") << " in " << sql;
        // The message is allocated by SQLite and must go back through sqlite3_free.
        sqlite3_free(error);
    }
}

// Answers -1 after a failure; a query without a row also fails the test.
std::int64_t RawDb::integer(const std::string& sql) const {
    sqlite3_stmt* stmt = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    else
        ADD_FAILURE() << "query failed: " << sqlite3_errmsg(db_) << " in " << sql;
    sqlite3_finalize(stmt);
    return value;
}

// The byte count is passed along with the pointer, so text with embedded zero bytes comes back
// whole.
std::optional<std::string> RawDb::text(const std::string& sql) const {
    sqlite3_stmt* stmt = nullptr;
    std::optional<std::string> value;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        ADD_FAILURE() << "prepare failed: " << sqlite3_errmsg(db_) << " in " << sql;
    else if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
        value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                            static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
    sqlite3_finalize(stmt);
    return value;
}

// A NULL becomes the word NULL, so a caller that must tell it from the text 'NULL' has to wrap the
// column in quote(), as dump does.
std::vector<std::string> RawDb::column(const std::string& sql) const {
    sqlite3_stmt* stmt = nullptr;
    std::vector<std::string> values;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "prepare failed: " << sqlite3_errmsg(db_) << " in " << sql;
        return values;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        values.emplace_back(t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0))) : "NULL");
    }
    sqlite3_finalize(stmt);
    return values;
}

// Automatic indexes have no SQL in sqlite_master; coalesce keeps their type and name, since
// joining with NULL would give NULL for the whole line.
std::string RawDb::dump() const {
    std::string out;
    for (const auto& sql : column("SELECT type || ' ' || name || ': ' || coalesce(sql, '') FROM sqlite_master "
                                  "ORDER BY type, name"))
        out += sql + "\n";
    for (const auto& table : column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        // quote() keeps the storage class visible: 1 and '1' differ.
        std::string columns;
        // For columns id and name this builds quote("id") || '|' || quote("name"), so a row reads
        // like 1|'a'. Ordering by rowid makes two dumps comparable and needs tables that have a
        // rowid.
        for (const auto& name : column("SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid")) {
            if (!columns.empty()) columns += " || '|' || ";
            columns += "quote(\"" + name + "\")";
        }
        out += "-- " + table + "\n";
        for (const auto& row : column("SELECT " + columns + " FROM \"" + table + "\" ORDER BY rowid")) out += row + "\n";
    }
    return out;
}

std::unique_ptr<Database> open_db(const std::filesystem::path& file) {
    auto opened = init_db(file);
    if (!opened) {
        ADD_FAILURE() << "init_db failed: " << opened.error();
        return nullptr;
    }
    return std::move(opened).value();
}

namespace {

// Global because the hook given to sqlite3_auto_extension has no argument for user data.
Faults g_faults;

// Runs while a statement is being compiled, and SQLITE_DENY makes that prepare fail. A filter that
// is set must match exactly, and a null argument never matches it: SQLITE_INSERT with deny_arg1
// "users" refuses inserts into users and allows those into other tables.
int fault_authorizer(void*, int action, const char* a1, const char* a2, const char*, const char*) {
    if (action != g_faults.deny_action) return SQLITE_OK;
    if (!g_faults.deny_arg1.empty() && (!a1 || g_faults.deny_arg1 != a1)) return SQLITE_OK;
    if (!g_faults.deny_arg2.empty() && (!a2 || g_faults.deny_arg2 != a2)) return SQLITE_OK;
    return SQLITE_DENY;
}

// A nonzero answer makes the running operation end with SQLITE_INTERRUPT. The handler is not told
// which statement is running, so it walks all statements of the connection and looks for a busy
// one, that is, stepped but neither finished nor reset. The prefix is compared from the first
// character, with case.
int fault_progress(void* connection) {
    auto* db = static_cast<sqlite3*>(connection);
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
        const char* sql = sqlite3_sql(s);
        if (sqlite3_stmt_busy(s) && sql && std::string_view(sql).starts_with(g_faults.interrupt_prefix)) return 1;
    }
    return 0;
}

int install_faults(sqlite3* db, const char**, const sqlite3_api_routines*) {
    if (g_faults.deny_action >= 0) sqlite3_set_authorizer(db, fault_authorizer, nullptr);
    // The interval of 1 asks for the callback as often as possible, so that even very short
    // statements are caught. An empty prefix would match any statement, hence the condition.
    if (!g_faults.interrupt_prefix.empty()) sqlite3_progress_handler(db, 1, fault_progress, db);
    return SQLITE_OK;
}

using EntryPoint = void (*)(void);

}  // namespace

InjectFaults::InjectFaults(Faults faults) {
    // Filled before the hook is registered, so a connection opened right afterwards already sees
    // the faults; the destructor goes the other way round.
    g_faults = std::move(faults);
    sqlite3_auto_extension(reinterpret_cast<EntryPoint>(install_faults));
}

InjectFaults::~InjectFaults() {
    sqlite3_cancel_auto_extension(reinterpret_cast<EntryPoint>(install_faults));
    g_faults = Faults{};
}

namespace {
std::string g_connection_deny_arg1;
int g_connection_deny_action = -1;
int connection_authorizer(void*, int action, const char* a1, const char*, const char*, const char*) {
    if (action != g_connection_deny_action) return SQLITE_OK;
    if (!g_connection_deny_arg1.empty() && (!a1 || g_connection_deny_arg1 != a1)) return SQLITE_OK;
    return SQLITE_DENY;
}
}  // namespace

// The action and filter are shared by all connections set up here, so a second call also changes
// what the first connection refuses. A connection holds one authorizer, so this replaces one
// installed by install_faults.
void deny_on_connection(sqlite3* db, int action, const std::string& arg1) {
    g_connection_deny_action = action;
    g_connection_deny_arg1 = arg1;
    sqlite3_set_authorizer(db, connection_authorizer, nullptr);
}

void clear_authorizer(sqlite3* db) { sqlite3_set_authorizer(db, nullptr, nullptr); }

// The sink writes into stream_, which is declared first and so exists before it. Captured lines
// hold the level and the message, without a time.
LogCapture::LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_)) {
    sink_->set_pattern("%l %v");
    logger()->sinks().push_back(sink_);
}

// The logger holds its own reference to the sink; left in the list, it would go on writing into a
// destroyed stream.
LogCapture::~LogCapture() {
    auto& sinks = logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
}

RecoveryKey::RecoveryKey() : public_hex_(lower_hex(public_key())) {}

// The signature covers the message itself, not its base64url form.
std::string RecoveryKey::code(const std::string& message) const {
    return base64url(message) + "." + base64url(sign(message));
}

std::string local_date_offset(int days) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // mktime brings an out-of-range day back into the calendar: 31 January plus 1 is day 32 and
    // becomes 1 February. Negative offsets work the same way.
    tm.tm_mday += days;
    tm.tm_hour = 12;  // clear of daylight-saving edges
    std::mktime(&tm);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
    return buffer;
}

}  // namespace zelvora::db::testing
