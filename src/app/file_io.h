#pragma once
// Whole-file reads and writes with the operating system's own error texts.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/os_error.h"
#include "common/result.h"

namespace zelvora::app {

// Reads every byte of the file. On failure the error is the system's text
// and, when given, `error_code` receives errno (0 on success).
Result<std::string> read_file_bytes(const std::filesystem::path& path, int* error_code = nullptr);

// Replaces the file with exactly `content`: written to a temporary file in the
// same folder, flushed to disk, then renamed over the target, so a failure
// never leaves a half-written file. Missing folders are not created. A
// symbolic link at the target is followed, so the file it names is replaced.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content);

}  // namespace zelvora::app
