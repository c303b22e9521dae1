#pragma once
// A consistent copy of a live SQLite database into a new file. The copy is
// written under a hidden temporary name and renamed only once complete, so a
// copy cut short never carries a name anyone lists, rotates or restores.

#include <filesystem>

#include "common/result.h"

struct sqlite3;

namespace zelvora::backup {

// The engine's refusal of an existing output file; reused when the final
// name appears while the copy is written.
inline constexpr const char* kOutputFileExists = "output file already exists";

// "VACUUM INTO" the main database of `db` (the caller holds its lock) and
// rename to `target`. A non-empty file already at `target` is refused and left
// untouched. The error is the bare reason: callers add their own prefix.
Result<void> vacuum_into_new_file(sqlite3* db, const std::filesystem::path& target);

// The hidden name a copy to `target` is written under while incomplete.
std::filesystem::path partial_copy_path(const std::filesystem::path& target);

// Removes from `folder` the partial copies (and their journals) left by
// processes that ended mid-copy: those whose writer is no longer running, and
// those of this process when `ours_too` (nothing of ours is copying yet at
// start-up). Answers how many files were removed.
int remove_abandoned_partial_copies(const std::filesystem::path& folder, bool ours_too);

// Flushes a file's or folder's contents to disk; failures are ignored.
void sync_path(const std::filesystem::path& path);

}  // namespace zelvora::backup
