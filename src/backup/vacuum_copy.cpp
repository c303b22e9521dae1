/*
 * Makes a copy in steps whose order matters: VACUUM INTO a hidden file, flush it, rename it, flush
 * the folder. The hidden file sits in the target's own folder, so the rename needs no move between
 * folders. Its name carries the writer's pid, by which the sweep for leftovers tells a dead
 * writer's file from one still in use. A failed copy clears up after itself; the sweep handles
 * processes that ended too early to do so.
 */
#include "backup/vacuum_copy.h"

#include <atomic>
#include <charconv>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include "common/os_error.h"
#include "db/statement.h"

namespace zelvora::backup {
namespace {

// Atomic, so copies made at once by several threads get different working names.
std::atomic<unsigned> g_partial_counter{0};

void remove_quietly(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

bool is_empty_regular_file(const std::filesystem::path& path) {
    std::error_code ec;
    // Does not follow links: a symbolic link to an empty file does not count as one.
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status)) return false;
    const auto size = std::filesystem::file_size(path, ec);
    return !ec && size == 0;
}

// Moves `from` to `to` unless something already stands at `to`; answers the
// errno of the failure (EEXIST when the name is taken), 0 on success.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two mean that the flag or the call is unsupported; any other error, EEXIST included,
    // is final.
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
    // For "a.sqlite", process 812 starts with ".a.sqlite.partial-812-0".
    name += ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(g_partial_counter++);
    return target.parent_path() / name;
}

int remove_abandoned_partial_copies(const std::filesystem::path& folder, bool ours_too) {
    constexpr std::string_view kMarker = ".partial-";
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().native();
        // The last marker counts, since the copy's own name may contain the same text.
        const std::size_t marker = name.rfind(kMarker);
        if (!name.starts_with('.') || marker == std::string::npos) continue;
        // ".<name>.partial-<pid>-<counter>[-journal]"
        const std::string_view rest = std::string_view(name).substr(marker + kMarker.size());
        pid_t writer = 0;
        const auto [end_of_pid, parsed] = std::from_chars(rest.data(), rest.data() + rest.size(), writer);
        // "812-0-journal" yields 812; "812" and "x-0" are skipped. Zero and negative values must
        // not reach `kill`, where they address process groups.
        if (parsed != std::errc() || writer <= 0 || end_of_pid == rest.data() + rest.size() || *end_of_pid != '-') {
            continue;
        }
        const bool ours = writer == ::getpid();
        // Signal 0 only probes. EPERM means that the process exists under another user, so its
        // file stays.
        const bool writer_gone = !ours && ::kill(writer, 0) != 0 && errno == ESRCH;
        if (!(writer_gone || (ours && ours_too))) continue;
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        std::error_code remove_ec;
        if (std::filesystem::remove(it->path(), remove_ec)) ++removed;
    }
    return removed;
}

void sync_path(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

Result<void> vacuum_into_new_file(sqlite3* db, const std::filesystem::path& target) {
    std::error_code ec;
    // Refuses early, before the long copy; `rename_no_replace` decides again at the end.
    if (std::filesystem::exists(target, ec) && !is_empty_regular_file(target)) {
        return fail(kOutputFileExists);
    }

    const std::filesystem::path partial = partial_copy_path(target);
    // An earlier process with the same pid may have left this name, as the counter restarts at 0.
    remove_quietly(partial);
    const auto cleanup = [&] {
        remove_quietly(partial);
        remove_quietly(partial.native() + "-journal");
    };

    auto done = db::execute(db, "VACUUM INTO ?1", {std::string(partial.native())});
    if (!done) {
        cleanup();
        // The hidden working name means nothing to the reader: name the copy.
        std::string text = done.error();
        // The target path is shorter than the working path, so each pass shortens the text and the
        // loop ends.
        for (std::size_t at; (at = text.find(partial.native())) != std::string::npos;) {
            text.replace(at, partial.native().size(), target.native());
        }
        return fail(std::move(text));
    }
    // Before the rename, so that after a power loss the final name does not stand for unwritten
    // data.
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
    // Flushing the folder makes the rename itself durable. A bare file name has an empty parent,
    // hence ".".
    sync_path(target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path());
    return {};
}

}  // namespace zelvora::backup
