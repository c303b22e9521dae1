#include "backup/vacuum_copy.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "common/os_error.h"
#include "db/statement.h"

namespace zelvora::backup {
namespace {

std::atomic<unsigned> g_partial_counter{0};

void remove_quietly(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

bool is_empty_regular_file(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status)) return false;
    const auto size = std::filesystem::file_size(path, ec);
    return !ec && size == 0;
}

// Moves `from` to `to` unless something already stands at `to`; answers the
// errno of the failure (EEXIST when the name is taken), 0 on success.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without the no-replace flag: link refuses an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

std::filesystem::path partial_copy_path(const std::filesystem::path& target) {
    std::string name = ".";
    name += target.filename().native();
    name += ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(g_partial_counter++);
    return target.parent_path() / name;
}

void sync_path(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

Result<void> vacuum_into_new_file(sqlite3* db, const std::filesystem::path& target) {
    std::error_code ec;
    if (std::filesystem::exists(target, ec) && !is_empty_regular_file(target)) {
        return fail(kOutputFileExists);
    }

    const std::filesystem::path partial = partial_copy_path(target);
    remove_quietly(partial);
    const auto cleanup = [&] {
        remove_quietly(partial);
        remove_quietly(partial.native() + "-journal");
    };

    auto done = db::execute(db, "VACUUM INTO ?1", {std::string(partial.native())});
    if (!done) {
        cleanup();
        return fail(done.error());
    }
    sync_path(partial);

    int err = rename_no_replace(partial, target);
    if (err == EEXIST && is_empty_regular_file(target)) {
        // The engine would have written over an empty file; so do we.
        err = std::rename(partial.c_str(), target.c_str()) == 0 ? 0 : errno;
    }
    if (err != 0) {
        cleanup();
        if (err == EEXIST) return fail(kOutputFileExists);
        return fail(os_error_text(err));
    }
    sync_path(target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path());
    return {};
}

}  // namespace zelvora::backup
