#pragma once
// What one statement from the page may do, and for how long. The page composes
// its own SQL; these rules are a second wall around the file and the process:
// reads and row changes of the program's tables, the SQL functions plain
// queries need, pragmas that only answer questions. Everything else (schema
// changes, virtual tables, ATTACH, VACUUM, extension hooks) is refused as the
// engine prepares the statement, and a statement that runs past its deadline
// is stopped.

#include <chrono>
#include <string>
#include <string_view>

#include "common/result.h"
#include "db/statement.h"

struct sqlite3;

namespace zelvora::db {

// What a savepoint statement does to the savepoints of a batch.
enum class SavepointStep { None, Begin, Release, RollbackTo };

// State the engine's callbacks share with the scope; see PageStatementScope.
struct PageRules {
    bool in_batch = false;
    std::string refusal;  // set by the first denial
    bool declared_write = false;  // the engine named a row change, a transaction step or a pragma
    SavepointStep savepoint = SavepointStep::None;
    std::string savepoint_name;
    std::chrono::steady_clock::time_point deadline;
    std::chrono::milliseconds allowed{0};
    bool timed_out = false;
};

// Holds the rules on the connection from preparing to finalising one page
// statement: the engine also prepares while stepping (a table-valued pragma,
// a statement prepared again after a schema change). Declare the Statement
// after the scope so it is finalised first.
class PageStatementScope {
public:
    // `in_batch`: BEGIN, COMMIT and ROLLBACK would end the batch's transaction.
    PageStatementScope(sqlite3* db, bool in_batch, std::chrono::milliseconds deadline);
    ~PageStatementScope();
    PageStatementScope(const PageStatementScope&) = delete;
    PageStatementScope& operator=(const PageStatementScope&) = delete;

    // Prepares the first statement of `sql` (what the engine would run of it);
    // a refusal answers its own text.
    Result<Statement> prepare(std::string_view sql);

    // Why a step failed: the rule or the deadline that stopped it, else the engine's message.
    std::string step_error() const;

    SavepointStep savepoint() const { return rules_.savepoint; }
    const std::string& savepoint_name() const { return rules_.savepoint_name; }

private:
    sqlite3* db_;
    PageRules rules_;
};

// The text of a statement stopped at its deadline.
std::string deadline_text(std::chrono::milliseconds allowed);

}  // namespace zelvora::db
