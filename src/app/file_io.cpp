/*
 * Reads regular files in pieces or whole, and replaces files through a temporary copy.
 * read_file_bytes is built on FileReader, whose open step refuses directories, pipes, devices and
 * kernel files before anything is read. write_file_atomically resolves a link, fills and syncs a
 * new file beside the target, then renames it into place; that order keeps the old content intact
 * until the new content is complete. Descriptors have a single owner at a time, and failures carry
 * the errno text.
 */
#include "app/file_io.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace zelvora::app {
namespace fs = std::filesystem;

namespace {

// Closes a descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    // Not copyable, since two owners would close the same number twice, and by then it could
    // belong to another open file.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }
    int get() const { return fd_; }
    // Gives up ownership: the destructor then does nothing and the caller must close the
    // descriptor.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // May be called repeatedly; later calls return 0. The number is forgotten even when closing
    // fails, because Linux has already freed it and a retry could hit a newer file.
    int close() {
        if (fd_ < 0) return 0;
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// Leaves errno set for the caller on failure.
bool write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may accept only part. With 10 bytes left and 4 taken, the next round sends the
        // remaining 6.
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Files of the kernel's own file systems (process and device information)
// look regular but are generated as they are read.
bool on_kernel_file_system(int fd) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case SECURITYFS_MAGIC:
        case TRACEFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case BPF_FS_MAGIC:
        case EFIVARFS_MAGIC:
            return true;
        default:
            return false;
    }
}

fs::path resolve_link(const fs::path& path) {
    std::error_code ec;
    // symlink_status looks at the link itself; status would follow it and never report a link.
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    const fs::path target = fs::canonical(path, ec);
    // A link that leads nowhere is returned as it is, so the later rename replaces the link.
    return ec ? path : target;
}

// Stays in the target's folder because rename cannot cross file systems. For /d/a.json, process 41
// and counter 0 the result is /d/.a.json.tmp-41-0. The atomic counter keeps threads of one process
// from choosing the same name.
fs::path temporary_sibling(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    const std::string suffix =
        ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    return target.parent_path() / ("." + target.filename().string() + suffix);
}

}  // namespace

Result<FileReader> FileReader::open(const fs::path& path, int* error_code) {
    auto failed = [&](int code) -> Result<FileReader> {
        if (error_code) *error_code = code;
        return fail(os_error_text(code));
    };
    if (error_code) *error_code = 0;
    // Opened without blocking: opening a pipe with no writer would wait for ever.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return failed(errno);
    struct stat info {};
    // Checks the opened descriptor, not the path, so the answer concerns the very file that will
    // be read even if the name is changed meanwhile.
    if (::fstat(fd.get(), &info) != 0) return failed(errno);
    if (S_ISDIR(info.st_mode)) return failed(EISDIR);
    if (!S_ISREG(info.st_mode) || on_kernel_file_system(fd.get())) {
        if (error_code) *error_code = EINVAL;
        return fail("not a regular file");
    }
    // Ownership moves to the reader here; without release the local wrapper would close the
    // descriptor on return.
    FileReader reader(fd.release(), static_cast<std::uint64_t>(info.st_size));
    return reader;
}

// Marks the source as empty so that only the new reader closes the descriptor.
FileReader::FileReader(FileReader&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

Result<std::size_t> FileReader::read(char* buffer, std::size_t capacity, int* error_code) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, capacity);
        if (n >= 0) return static_cast<std::size_t>(n);
        // Saved at once, because building the error text could change errno.
        const int code = errno;
        if (code == EINTR) continue;
        if (error_code) *error_code = code;
        return fail(os_error_text(code));
    }
}

Result<void> FileReader::rewind() {
    if (::lseek(fd_, 0, SEEK_SET) != 0) return fail(os_error_text(errno));
    return {};
}

Result<std::string> read_file_bytes(const fs::path& path, int* error_code, std::uint64_t max_bytes) {
    const auto too_long = [&]() -> Result<std::string> {
        if (error_code) *error_code = EFBIG;
        return fail("the file is larger than " + std::to_string(max_bytes / (1024 * 1024)) + " MB");
    };
    auto opened = FileReader::open(path, error_code);
    if (!opened) return std::move(opened).take_error();
    FileReader& reader = opened.value();
    // Refuses a file known to be too long before reading it. A file of exactly max_bytes is
    // accepted.
    if (reader.size() > max_bytes) return too_long();

    std::string bytes;
    if (reader.size() > 0) bytes.reserve(static_cast<std::size_t>(reader.size()));
    char buffer[65536];
    // Reads until the end is reported and does not rely on the opening size, which is only a hint
    // for reserving memory.
    for (;;) {
        auto n = reader.read(buffer, sizeof buffer, error_code);
        if (!n) return std::move(n).take_error();
        if (n.value() == 0) break;
        // The file may grow while it is read.
        if (bytes.size() + n.value() > max_bytes) return too_long();
        bytes.append(buffer, n.value());
    }
    return bytes;
}

Result<void> write_file_atomically(const fs::path& requested, std::string_view content) {
    const fs::path target = resolve_link(requested);
    std::error_code ec;
    if (fs::is_directory(target, ec)) return fail(os_error_text(EISDIR));

    fs::path temp;
    int fd_number = -1;
    for (int attempt = 0; attempt < 100 && fd_number < 0; ++attempt) {
        temp = temporary_sibling(target);
        // O_EXCL makes creation fail if the name exists, even as a link, so no other file is
        // overwritten. A leftover name gives EEXIST and the loop tries the next counter value, at
        // most 100 times.
        fd_number = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_number < 0 && errno != EEXIST) return fail(os_error_text(errno));
    }
    if (fd_number < 0) return fail(os_error_text(EEXIST));
    FileDescriptor fd(fd_number);

    // Takes the error code by value, so closing and unlinking cannot change the error that is
    // reported.
    auto abandon = [&](int code) -> Result<void> {
        fd.close();
        ::unlink(temp.c_str());
        return fail(os_error_text(code));
    };

    // A replaced file keeps its permissions.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(fd.get(), existing.st_mode & 07777);
    }
    if (!write_all(fd.get(), content)) return abandon(errno);
    // Must come before the rename; otherwise a crash could leave the target name on a file whose
    // data never reached the disk.
    if (::fsync(fd.get()) != 0) return abandon(errno);
    // Checked because some file systems report a delayed write error only on closing.
    if (fd.close() != 0) return abandon(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) return abandon(errno);

    // Make the rename itself durable.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The target is already replaced at this point, so the outcome of syncing the folder does not
    // change the result.
    if (dir.get() >= 0) ::fsync(dir.get());
    return {};
}

}  // namespace zelvora::app
