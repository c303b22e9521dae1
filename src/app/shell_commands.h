#pragma once
// Opening things with the system's handlers: URLs, folders, files and the
// shipped help pages.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.h"
#include "common/result.h"

namespace zelvora::app {

// Hands the target to the system's handler; a launch failure is reported.
// Only web ("http://", "https://"), "mailto:", "tel:" and "whatsapp:" links
// go, and folders, ".sqlite" and ".json" files that lie (links followed) in
// `own_folders`, the program's data and backup folders; anything else (other
// schemes, programs, launchers, other places) is refused before the system
// sees it.
Result<void> open_external(AppHandle& app, const std::string& target, const std::vector<std::filesystem::path>& own_folders);

// A help page name is one plain file name: not empty, no "..", no path or
// wildcard characters.
bool is_valid_help_page_name(std::string_view page);

// Where a help page may lie, in search order: for each resource folder of
// the application, "<folder>/resources/help/<page>" then "<folder>/help/<page>".
std::vector<std::filesystem::path> help_page_candidates(
    const std::vector<std::filesystem::path>& resource_dirs, std::string_view page);

// Opens the first candidate that is a regular file.
Result<void> open_help(AppHandle& app, const std::string& page);

}  // namespace zelvora::app
