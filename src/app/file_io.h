#pragma once
// File reads and writes with the operating system's own error texts.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/os_error.h"
#include "common/result.h"

namespace zelvora::app {

// Reads every byte of a regular file. On failure the error is the system's
// text and, when given, `error_code` receives errno (0 on success). Anything
// but a regular file (a pipe, a device, a file of the kernel's /proc or /sys
// file systems) is refused without waiting on it, and so is a file longer
// than `max_bytes`.
Result<std::string> read_file_bytes(const std::filesystem::path& path, int* error_code = nullptr,
                                    std::uint64_t max_bytes = UINT64_MAX);

// A regular file read from its start in pieces, for files too large to hold
// whole. Opening refuses what read_file_bytes refuses (but not by size).
class FileReader {
public:
    static Result<FileReader> open(const std::filesystem::path& path, int* error_code = nullptr);
    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&&) = delete;
    ~FileReader();

    // The size when the file was opened; it may change while it is read.
    std::uint64_t size() const { return size_; }
    // Up to `capacity` further bytes into `buffer`; 0 at the end. On failure
    // `error_code`, when given, receives errno.
    Result<std::size_t> read(char* buffer, std::size_t capacity, int* error_code = nullptr);
    // Back to the first byte.
    Result<void> rewind();

private:
    FileReader(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    int fd_;
    std::uint64_t size_;
};

// Replaces the file with exactly `content`: written to a temporary file in the
// same folder, flushed to disk, then renamed over the target, so a failure
// never leaves a half-written file. Missing folders are not created. A
// symbolic link at the target is followed, so the file it names is replaced.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content);

}  // namespace zelvora::app
