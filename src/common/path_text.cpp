/*
 * Makes a path's native bytes displayable as UTF-8 and asks stat, which follows links, whether its
 * entry can be reached.
 */
#include "common/path_text.h"

#include <sys/stat.h>

#include "common/utf8.h"

namespace zelvora {

std::string display_path(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

bool metadata_readable(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace zelvora
