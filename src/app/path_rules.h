#pragma once
// Where the file commands may reach: the program's own folders, which only
// the program itself writes, and the kernel's pseudo folders, which hold no
// user files.

#include <filesystem>
#include <optional>
#include <vector>

namespace zelvora::app {

// The path with every link followed. For a name that does not exist yet
// (nor as a dangling link), its folder resolved and the name kept; nothing
// when the folder cannot be resolved either.
std::optional<std::filesystem::path> resolve_links(const std::filesystem::path& path);

// True when `resolved` (absolute, links followed) is one of `folders` or lies
// anywhere below one. Folders are compared as the files they are, so a second
// name for one (a bind mount) is caught as well.
bool lies_in(const std::filesystem::path& resolved, const std::vector<std::filesystem::path>& folders);

// True for paths under /proc, /sys and /dev.
bool is_system_path(const std::filesystem::path& resolved);

}  // namespace zelvora::app
