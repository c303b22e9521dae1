#include "db/page_statement.h"

#include <algorithm>
#include <cctype>
#include <set>

#include <sqlite3.h>

#include "db/statement.h"

namespace zelvora::db {

namespace {

constexpr std::string_view BATCH_TRANSACTION_TEXT = "transaction statements are not allowed inside a batch";

// Virtual machine steps between two looks at the clock.
constexpr int PROGRESS_STEPS = 1000;

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool equals_nocase(const char* a, std::string_view b) {
    return a != nullptr && sqlite3_strnicmp(a, b.data(), static_cast<int>(b.size())) == 0 && a[b.size()] == '\0';
}

// Pragmas that only answer questions; with an argument, the argument names
// what is asked about (a table, an index), never a new setting.
constexpr std::string_view kQuestionsWithArgument[] = {
    "table_info", "table_xinfo", "index_list", "index_info", "index_xinfo",
    "foreign_key_list", "foreign_key_check", "integrity_check", "quick_check",
};
constexpr std::string_view kQuestionsWithoutArgument[] = {
    "journal_mode",   "foreign_keys", "user_version",    "schema_version", "page_count",
    "page_size",      "freelist_count", "database_list", "compile_options", "encoding",
    "collation_list", "function_list", "table_list",     "data_version",    "application_id",
    "query_only",     "busy_timeout",  "synchronous",    "auto_vacuum",     "cache_size",
};

bool is_question_pragma(const char* name, const char* argument) {
    for (std::string_view known : kQuestionsWithArgument)
        if (equals_nocase(name, known)) return true;
    if (argument != nullptr) return false;
    for (std::string_view known : kQuestionsWithoutArgument)
        if (equals_nocase(name, known)) return true;
    return false;
}

// The SQL functions of plain queries: text, numbers, dates, JSON, aggregates
// and windows. Not those that reach into the engine or the process
// (load_extension, fts3_tokenizer, the full-text and r-tree helpers, logging).
const std::set<std::string, std::less<>>& allowed_functions() {
    static const std::set<std::string, std::less<>> names = {
        // text and values
        "abs", "char", "coalesce", "concat", "concat_ws", "format", "glob", "hex", "ifnull", "iif", "instr", "length",
        "like", "likelihood", "likely", "lower", "ltrim", "max", "min", "nullif", "octet_length", "printf", "quote",
        "random", "randomblob", "replace", "round", "rtrim", "sign", "soundex", "substr", "substring", "trim",
        "typeof", "unhex", "unicode", "unlikely", "upper", "zeroblob", "changes", "last_insert_rowid",
        "total_changes", "sqlite_version",
        // aggregates
        "avg", "count", "group_concat", "string_agg", "sum", "total",
        // dates
        "date", "time", "datetime", "julianday", "unixepoch", "strftime", "timediff", "current_date", "current_time",
        "current_timestamp",
        // JSON
        "json", "json_array", "json_array_length", "json_error_position", "json_extract", "json_insert",
        "json_object", "json_patch", "json_pretty", "json_quote", "json_remove", "json_replace", "json_set",
        "json_type", "json_valid", "json_group_array", "json_group_object", "->", "->>",
        // numbers
        "acos", "acosh", "asin", "asinh", "atan", "atan2", "atanh", "ceil", "ceiling", "cos", "cosh", "degrees", "exp",
        "floor", "ln", "log", "log10", "log2", "mod", "pi", "pow", "power", "radians", "sin", "sinh", "sqrt", "tan",
        "tanh", "trunc",
        // windows
        "row_number", "rank", "dense_rank", "percent_rank", "cume_dist", "ntile", "lag", "lead", "first_value",
        "last_value", "nth_value",
    };
    return names;
}

// Names of the engine's virtual table modules; an eponymous virtual table
// (dbstat, json_each, sqlite_stmt) is read under its module's name.
const std::set<std::string, std::less<>>& module_names() {
    static const std::set<std::string, std::less<>> names = [] {
        std::set<std::string, std::less<>> found = {
            "dbstat", "fts3", "fts3tokenize", "fts4", "fts4aux", "fts5", "fts5vocab", "geopoly", "json_each",
            "json_tree", "rtree", "rtree_i32", "sqlite_dbdata", "sqlite_dbpage", "sqlite_dbptr", "sqlite_stmt",
            "bytecode", "tables_used", "generate_series", "carray", "completion", "zipfile", "fsdir",
        };
        sqlite3* scratch = nullptr;
        if (sqlite3_open_v2(":memory:", &scratch, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(scratch, "PRAGMA module_list", -1, &stmt, nullptr) == SQLITE_OK) {
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    if (const auto* name = sqlite3_column_text(stmt, 0))
                        found.insert(lower(reinterpret_cast<const char*>(name)));
                }
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_close(scratch);
        return found;
    }();
    return names;
}

// The statement kind of an authorizer action the page may never take.
std::string action_name(int action) {
    switch (action) {
    case SQLITE_CREATE_INDEX: return "CREATE INDEX";
    case SQLITE_CREATE_TABLE: return "CREATE TABLE";
    case SQLITE_CREATE_TEMP_INDEX: return "CREATE TEMP INDEX";
    case SQLITE_CREATE_TEMP_TABLE: return "CREATE TEMP TABLE";
    case SQLITE_CREATE_TEMP_TRIGGER: return "CREATE TEMP TRIGGER";
    case SQLITE_CREATE_TEMP_VIEW: return "CREATE TEMP VIEW";
    case SQLITE_CREATE_TRIGGER: return "CREATE TRIGGER";
    case SQLITE_CREATE_VIEW: return "CREATE VIEW";
    case SQLITE_DROP_INDEX: return "DROP INDEX";
    case SQLITE_DROP_TABLE: return "DROP TABLE";
    case SQLITE_DROP_TEMP_INDEX: return "DROP TEMP INDEX";
    case SQLITE_DROP_TEMP_TABLE: return "DROP TEMP TABLE";
    case SQLITE_DROP_TEMP_TRIGGER: return "DROP TEMP TRIGGER";
    case SQLITE_DROP_TEMP_VIEW: return "DROP TEMP VIEW";
    case SQLITE_DROP_TRIGGER: return "DROP TRIGGER";
    case SQLITE_DROP_VIEW: return "DROP VIEW";
    case SQLITE_ALTER_TABLE: return "ALTER TABLE";
    case SQLITE_REINDEX: return "REINDEX";
    case SQLITE_ANALYZE: return "ANALYZE";
    case SQLITE_CREATE_VTABLE: return "CREATE VIRTUAL TABLE";
    case SQLITE_DROP_VTABLE: return "DROP VIRTUAL TABLE";
    case SQLITE_ATTACH: return "ATTACH";
    case SQLITE_DETACH: return "DETACH";
    case SQLITE_COPY: return "COPY";
    default: return "statement kind " + std::to_string(action);
    }
}

bool is_schema_table(const char* name) {
    return equals_nocase(name, "sqlite_master") || equals_nocase(name, "sqlite_temp_master") ||
           equals_nocase(name, "sqlite_schema") || equals_nocase(name, "sqlite_temp_schema");
}

int page_authorizer(void* context, int action, const char* first, const char* second, const char*, const char*) {
    auto& rules = *static_cast<PageRules*>(context);
    const auto deny = [&](std::string text) {
        if (rules.refusal.empty()) rules.refusal = std::move(text);
        return SQLITE_DENY;
    };
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    case SQLITE_READ: {
        const std::string table = lower(first ? first : "");
        if (table.starts_with("pragma_")) {
            // A table-valued pragma: what it is asked with is judged when it
            // runs, as the engine prepares the pragma itself then.
            if (is_question_pragma(table.c_str() + 7, nullptr)) return SQLITE_OK;
            return deny("PRAGMA " + table.substr(7) + " is not allowed");
        }
        if (module_names().contains(table)) return deny("virtual table " + table + " is not allowed");
        return SQLITE_OK;
    }
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        // The engine itself refuses changes to the schema table (defensive
        // mode); it also names it while setting up a table-valued function.
        if (!is_schema_table(first)) rules.declared_write = true;
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        if (second != nullptr && allowed_functions().contains(lower(second))) return SQLITE_OK;
        return deny("function " + std::string(second ? second : "") + " is not allowed");
    case SQLITE_TRANSACTION:
        if (rules.in_batch) return deny(std::string(BATCH_TRANSACTION_TEXT));
        rules.declared_write = true;  // BEGIN IMMEDIATE takes the write lock
        return SQLITE_OK;
    case SQLITE_SAVEPOINT:
        rules.declared_write = true;
        if (equals_nocase(first, "BEGIN")) rules.savepoint = SavepointStep::Begin;
        else if (equals_nocase(first, "RELEASE")) rules.savepoint = SavepointStep::Release;
        else rules.savepoint = SavepointStep::RollbackTo;
        rules.savepoint_name = second ? second : "";
        return SQLITE_OK;
    case SQLITE_PRAGMA:
        if (is_question_pragma(first, second)) {
            rules.declared_write = true;  // asking journal_mode counts as a write to the engine
            return SQLITE_OK;
        }
        return deny("PRAGMA " + std::string(first ? first : "") + " is not allowed" + (second ? " with a value" : ""));
    case SQLITE_ATTACH: return deny("ATTACH is not allowed");
    case SQLITE_DETACH: return deny("DETACH is not allowed");
    default: return deny(action_name(action) + " is not allowed");
    }
}

int page_progress(void* context) {
    auto& rules = *static_cast<PageRules*>(context);
    if (std::chrono::steady_clock::now() < rules.deadline) return 0;
    rules.timed_out = true;
    return 1;
}

// The statement's first word, after blanks, comments and empty statements;
// only to name a refused statement (VACUUM), never to decide.
std::string first_word(std::string_view sql) {
    std::size_t at = 0;
    while (at < sql.size()) {
        const unsigned char c = static_cast<unsigned char>(sql[at]);
        if (std::isspace(c) || c == ';') {
            ++at;
        } else if (!skip_sql_comment(sql, at)) {
            break;
        }
    }
    std::size_t end = at;
    while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
    std::string word(sql.substr(at, end - at));
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::toupper(c); });
    return word.empty() ? "this statement" : word;
}

}  // namespace

std::string deadline_text(std::chrono::milliseconds allowed) {
    const auto seconds = allowed.count() / 1000;
    const std::string limit =
        seconds >= 1 && allowed.count() % 1000 == 0 ? std::to_string(seconds) + " s" : std::to_string(allowed.count()) + " ms";
    return "the statement was stopped: it ran longer than " + limit;
}

PageStatementScope::PageStatementScope(sqlite3* db, bool in_batch, std::chrono::milliseconds deadline) : db_(db) {
    rules_.in_batch = in_batch;
    rules_.allowed = deadline;
    rules_.deadline = std::chrono::steady_clock::now() + deadline;
    // Made before the authorizer is on: making the module list opens a connection.
    (void)module_names();
    (void)allowed_functions();
    sqlite3_set_authorizer(db_, page_authorizer, &rules_);
    sqlite3_progress_handler(db_, PROGRESS_STEPS, page_progress, &rules_);
}

PageStatementScope::~PageStatementScope() {
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    sqlite3_set_authorizer(db_, nullptr, nullptr);
}

Result<Statement> PageStatementScope::prepare(std::string_view sql) {
    auto prepared = Statement::prepare(db_, sql);
    if (!rules_.refusal.empty()) return fail(rules_.refusal);
    if (!prepared) {
        if (rules_.timed_out) return fail(deadline_text(rules_.allowed));
        return prepared;
    }
    sqlite3_stmt* stmt = prepared.value().get();
    // The engine asks nothing about VACUUM: a statement that writes without
    // having named a row change or a question pragma is refused.
    if (stmt != nullptr && !sqlite3_stmt_readonly(stmt) && !rules_.declared_write)
        return fail(first_word(sqlite3_sql(stmt)) + " is not allowed");
    return prepared;
}

std::string PageStatementScope::step_error() const {
    if (!rules_.refusal.empty()) return rules_.refusal;
    if (rules_.timed_out) return deadline_text(rules_.allowed);
    return last_error(db_);
}

}  // namespace zelvora::db
