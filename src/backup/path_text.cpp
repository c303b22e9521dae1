/*
 * Turns path bytes into valid UTF-8 by decoding one character at a time, and probes a path with
 * stat.
 */
#include "backup/path_text.h"

#include <sys/stat.h>

#include "common/utf8.h"

namespace zelvora::backup {

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Step step = utf8_step(bytes, i);
        if (step.valid) {
            out.append(bytes.substr(i, step.length));
            i += step.length;
        } else {
            append_utf8(out, 0xFFFD);
            // Skipping one byte rather than the broken run gives each bad byte its own mark: the
            // bytes E2 82 alone become two.
            ++i;
        }
    }
    return out;
}

std::string display_path(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

bool metadata_readable(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace zelvora::backup
