#pragma once
// Whether a backup copy's application tables and indexes are laid out as the
// program lays them out today, once the start-up migrations have run on it.
// A copy that differs in any other way (a changed type, default or
// constraint, an extra column or index) would make later writes fail or
// behave differently, so a restore refuses it.

#include <memory>

#include "common/result.h"

struct sqlite3;

namespace zelvora::backup {

using ScratchDb = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

// An empty in-memory database holding the program's application tables
// (no indexes, no migrations), to read today's layout from.
Result<ScratchDb> scratch_with_tables();

// Ok, or the first difference: "table '{t}' is defined differently from the
// program's own", "index '{i}' is defined differently from the program's
// own" or "table '{t}' has an index the program does not make: '{i}'".
Result<void> check_copy_layout(sqlite3* copy);

}  // namespace zelvora::backup
