/*
 * Turns a named command and its JSON arguments into one JSON text reply. dispatch_command looks
 * the name up in a fixed table and runs the handler with a Call that borrows the arguments and
 * application state. A handler takes its arguments first, stopping at the first bad one, then
 * calls the database, backup or file code and converts the result to JSON text. Errors travel back
 * as a failed Outcome or an exception, and both become a failed reply holding the text as a JSON
 * string.
 */
#include "app/dispatcher.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <stdexcept>

#include "app/app_info.h"
#include "app/app_setup.h"
#include "app/app_state.h"
#include "app/command_args.h"
#include "app/shell_commands.h"
#include "app/text_files.h"
#include "backup/backup_copies.h"
#include "backup/backup_restore.h"
#include "db/demo_scenario.h"
#include "db/device_code.h"
#include "db/export_import.h"
#include "db/recovery.h"
#include "db/sql_bridge.h"

namespace zelvora::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A command's answer as JSON text, or its error text.
using Outcome = Result<std::string>;

// Compact one-line output that keeps non-ASCII text as UTF-8. The replace handler matters: with
// the default one, dump throws on invalid UTF-8, so a single bad byte in stored text would fail
// the whole command.
std::string to_text(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}
// Separate overload so that an ordered value is written with its keys in insertion order; going
// through plain json would sort them.
std::string to_text(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
std::string string_text(const std::string& text) { return to_text(json(text)); }

// The JSON literal, not a quoted string: a page receiving this gets null.
const std::string kNull = "null";

// Passes an error through untouched and calls the converter only on success. The converter must
// return finished JSON text, because nothing encodes it again before the reply.
template <class T, class Convert>
Outcome convert(Result<T>&& result, Convert to_json_text) {
    if (!result) return std::move(result).take_error();
    return to_json_text(result.value());
}

Outcome as_null(Result<void>&& result) {
    if (!result) return std::move(result).take_error();
    return kNull;
}
// Quotes and escapes the text, so a result of a"b is sent as "a\"b". Use it for plain text only;
// text that is already JSON would reach the page as a string.
Outcome as_string(Result<std::string>&& result) {
    return convert(std::move(result), [](const std::string& s) { return string_text(s); });
}
Outcome as_integer(Result<std::int64_t>&& result) {
    return convert(std::move(result), [](std::int64_t n) { return std::to_string(n); });
}
Outcome as_json(Result<json>&& result) {
    return convert(std::move(result), [](const json& j) { return to_text(j); });
}

// Shorthands that stop a handler at its first bad argument.
#define ZELVORA_TAKE(var, expr)                          \
    auto var##_taken = (expr);                           \
    if (!var##_taken) return std::move(var##_taken).take_error(); \
    auto& var = var##_taken.value()

// Holds references only, so it is valid just while dispatch_command runs the handler; don't keep
// one for later work. The name is there for the argument error texts.
struct Call {
    std::string_view name;
    const json& args;
    AppState& state;
    AppHandle& app;
};

// Throws instead of returning an error so that handlers can use the result inline.
// dispatch_command catches it, and db_count without a database answers "Command db_count failed:
// the database is not open".
db::Database& database(AppState& state) {
    if (!state.db) throw std::runtime_error("the database is not open");
    return *state.db;
}

Outcome db_select(const Call& c) {
    ZELVORA_TAKE(sql, args::text(c.args, c.name, "sql"));
    ZELVORA_TAKE(params, args::value_list(c.args, c.name, "params"));
    // Returned without as_string because the rows arrive as JSON text already; converting would
    // quote the whole table.
    return db::db_select(database(c.state), *sql, *params);
}

Outcome db_execute(const Call& c) {
    ZELVORA_TAKE(sql, args::text(c.args, c.name, "sql"));
    ZELVORA_TAKE(params, args::value_list(c.args, c.name, "params"));
    return as_integer(db::db_execute(database(c.state), *sql, *params));
}

Outcome db_batch_execute(const Call& c) {
    ZELVORA_TAKE(statements, args::statement_list(c.args, c.name, "statements"));
    // Answers with one integer for the whole batch, not one per statement.
    return as_integer(db::db_batch_execute(database(c.state), statements));
}

Outcome db_count(const Call& c) {
    ZELVORA_TAKE(table, args::text(c.args, c.name, "table"));
    return as_integer(db::db_count(database(c.state), *table));
}

// Passes the export text on as the reply itself, which avoids parsing and rewriting a complete
// database.
Outcome db_export_all(const Call& c) { return db::db_export_all_text(database(c.state)); }

Outcome db_import_all(const Call& c) {
    // Takes any JSON value, null included, so judging the shape of the data is left to the import.
    ZELVORA_TAKE(data, args::any_value(c.args, c.name, "data"));
    return as_json(db::db_import_all(database(c.state), *data));
}

Outcome load_demo_scenario(const Call& c) {
    return as_string(db::load_demo_scenario(database(c.state), c.app.resource_dirs()));
}

Outcome create_backup(const Call& c) {
    return as_string(backup::create_backup(database(c.state), c.state.backup_dir));
}

Outcome create_auto_backup(const Call& c) {
    // Absent and null both give an empty optional, while a value such as 2.5 or -1 stops here
    // before a backup is started.
    ZELVORA_TAKE(max_backups, args::optional_count(c.args, c.name, "maxBackups"));
    return as_string(backup::create_auto_backup(database(c.state), c.state.backup_dir, max_backups));
}

Outcome list_backups(const Call& c) {
    return convert(backup::list_backups(c.state.backup_dir), [](const std::vector<backup::BackupEntry>& entries) {
        return to_text(backup::backup_entries_to_json(entries));
    });
}

Outcome verify_backup(const Call& c) {
    ZELVORA_TAKE(path, args::path(c.args, c.name, "backupPath"));
    return convert(backup::verify_backup(c.state.backup_dir, *path),
                   [](const backup::BackupVerification& v) { return to_text(v.to_json()); });
}

Outcome restore_backup(const Call& c) {
    ZELVORA_TAKE(path, args::path(c.args, c.name, "backupPath"));
    return as_string(backup::restore_backup(database(c.state), c.state.backup_dir, *path));
}

Outcome compute_file_checksum(const Call& c) {
    ZELVORA_TAKE(path, args::path(c.args, c.name, "filePath"));
    // Needs no open database; the two folders go along with the path as the places the checksum
    // code is given to work with.
    return as_string(backup::compute_file_checksum(*path, {c.state.data_dir, c.state.backup_dir}));
}

Outcome reset_owner_pin(const Call& c) {
    ZELVORA_TAKE(code, args::text(c.args, c.name, "code"));
    return as_string(db::reset_owner_pin(database(c.state), *code));
}

// Reads only the folders and the portable flag from the state, so it also answers when the
// database is not open.
Outcome get_app_info(const Call& c) {
    return to_text(app_info_json(c.state.data_dir, c.state.backup_dir, c.state.is_portable));
}

Outcome get_device_code(const Call&) {
    return convert(db::machine_device_code(),
                   [](const std::string& code) { return to_text(json{{"device_code", code}}); });
}

Outcome exit_app(const Call& c) {
    app::exit_app(c.state, c.app);
    return kNull;
}

Outcome restart_app(const Call& c) {
    c.app.restart();
    return kNull;  // not sent: restart never answers
}

Outcome open_external(const Call& c) {
    ZELVORA_TAKE(path, args::path(c.args, c.name, "path"));
    return as_null(app::open_external(c.app, *path, {c.state.data_dir, c.state.backup_dir}));
}

Outcome open_help(const Call& c) {
    ZELVORA_TAKE(page, args::text(c.args, c.name, "page"));
    return as_null(app::open_help(c.app, *page));
}

Outcome save_text_file(const Call& c) {
    ZELVORA_TAKE(path, args::path(c.args, c.name, "path"));
    ZELVORA_TAKE(content, args::text(c.args, c.name, "content"));
    SaveLimits limits{{c.state.data_dir, c.state.backup_dir}, {}};
    // An open database reports its own path, which need not be the default name in the data
    // folder. The default covers the time when none is open.
    const fs::path database_file = c.state.db ? c.state.db->path() : c.state.data_dir / db::DB_FILE_NAME;
    // The empty suffix stands for the database itself and the others for SQLite's side files. For
    // /d/x.sqlite the list becomes x.sqlite, x.sqlite-wal, x.sqlite-shm and x.sqlite-journal, all
    // in /d.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        // Joined as strings, since the path operator / would add a new component instead of
        // extending the file name.
        limits.files.push_back(database_file.string() + suffix);
    }
    return as_null(app::save_text_file(*path, *content, limits));
}

Outcome read_import_file(const Call& c) {
    ZELVORA_TAKE(path, args::path(c.args, c.name, "path"));
    // The app:: prefix is needed: an unqualified name would find this handler first and not the
    // function it wraps.
    return as_string(app::read_import_file(*path));
}

Outcome save_products_cache(const Call& c) {
    ZELVORA_TAKE(text, args::text(c.args, c.name, "json"));
    return as_null(app::save_products_cache(c.state.data_dir, *text));
}

Outcome load_products_cache(const Call& c) {
    return convert(app::load_products_cache(c.state.data_dir), [](const std::optional<std::string>& cache) {
        // No cache gives null, whereas an empty cache text gives "", so the page can tell them
        // apart. The cache goes out as a JSON string that the page has to parse itself.
        return cache ? string_text(*cache) : kNull;
    });
}

#undef ZELVORA_TAKE

// answers is false for a command whose success must produce no reply; its failure is still
// reported.
struct Command {
    std::string_view name;
    Outcome (*run)(const Call&);
    bool answers = true;
};

// A handler is reachable only through its entry here. Names must be unique, because the lookup
// stops at the first match and a second entry would never run.
constexpr std::array kCommands = {
    Command{"db_select", db_select},
    Command{"db_execute", db_execute},
    Command{"db_batch_execute", db_batch_execute},
    Command{"db_count", db_count},
    Command{"db_export_all", db_export_all},
    Command{"db_import_all", db_import_all},
    Command{"load_demo_scenario", load_demo_scenario},
    Command{"create_backup", create_backup},
    Command{"create_auto_backup", create_auto_backup},
    Command{"list_backups", list_backups},
    Command{"verify_backup", verify_backup},
    Command{"restore_backup", restore_backup},
    Command{"compute_file_checksum", compute_file_checksum},
    Command{"reset_owner_pin", reset_owner_pin},
    Command{"get_app_info", get_app_info},
    Command{"exit_app", exit_app},
    Command{"restart_app", restart_app, false},
    Command{"open_external", open_external},
    Command{"open_help", open_help},
    Command{"save_text_file", save_text_file},
    Command{"read_import_file", read_import_file},
    Command{"save_products_cache", save_products_cache},
    Command{"load_products_cache", load_products_cache},
    Command{"get_device_code", get_device_code},
};

// Exact, case-sensitive match. The pointer refers to the static table, so it stays valid for the
// whole run; null means an unknown name.
const Command* find_command(std::string_view name) {
    const auto it = std::find_if(kCommands.begin(), kCommands.end(),
                                 [&](const Command& command) { return command.name == name; });
    return it == kCommands.end() ? nullptr : &*it;
}

}  // namespace

// The views point at string literals in the table and may be kept after the call.
std::vector<std::string_view> command_names() {
    std::vector<std::string_view> names;
    for (const Command& command : kCommands) names.push_back(command.name);
    return names;
}

// Calls respond once for Answered and not at all for the other two results, so the caller must
// handle NotHandled itself.
Dispatch dispatch_command(std::string_view name, const json& args, AppState& state, AppHandle& app,
                          const std::function<void(Reply)>& respond) {
    const Command* command = find_command(name);
    if (command == nullptr) return Dispatch::NotHandled;

    // Filled inside the try block or by a catch clause, so it holds a value by the time the reply
    // is built.
    std::optional<Outcome> outcome;
    try {
        outcome.emplace(command->run(Call{command->name, args, state, app}));
        // Checked only after success: a restart that throws falls into the catch clauses and the
        // page still gets an error.
        if (!command->answers && outcome->ok()) return Dispatch::NoAnswer;
    } catch (const std::exception& e) {
        outcome.emplace(fail("Command " + std::string(command->name) + " failed: " + e.what()));
    } catch (...) {
        outcome.emplace(fail("Command " + std::string(command->name) + " failed"));
    }

    Reply reply;
    if (outcome->ok()) {
        reply.json = std::move(*outcome).value();
    } else {
        reply.ok = false;
        reply.json = string_text(outcome->error());
    }
    // Kept outside the try block. If respond throws, the exception goes to the caller and cannot
    // trigger a second reply for the same command.
    respond(std::move(reply));
    return Dispatch::Answered;
}

}  // namespace zelvora::app
