#pragma once
// Replacing the program file with a verified package.

#include <cstdint>
#include <filesystem>
#include <span>

#include "common/result.h"

namespace zelvora::app::updater {

// The running program's file, resolved from /proc/self/exe.
Result<std::filesystem::path> running_executable();

// Writes `package` beside `target` in a temporary file, syncs it, makes it
// executable (0755) and renames it over `target`, so `target` is always either
// the old or the new program. Fails without touching `target` when its folder
// is not writable.
Result<void> replace_program_file(std::span<const std::uint8_t> package, const std::filesystem::path& target);

}  // namespace zelvora::app::updater
