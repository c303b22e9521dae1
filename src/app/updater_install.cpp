/*
 * Finds the file the process runs from and swaps a new program into its place. The package goes to
 * a temporary file in the target's folder, which is made executable, flushed and closed before a
 * rename puts it over the target. A failure up to and including the rename removes that file and
 * reports the system's error text. The bytes are installed as given, so any verification has to
 * come before the call.
 */
#include "app/updater_install.h"

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/os_error.h"

namespace zelvora::app::updater {
namespace {

// Owns one descriptor and closes it on scope exit, so early returns cannot leak it. A negative
// value means nothing is owned, which lets a failed open be wrapped and then tested.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Reports close's result, which the destructor discards. fd_ becomes -1 even on failure, so
    // the destructor cannot close the number again.
    int release_and_close() {
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// write may take only part of the data: if 10 of 25 bytes are accepted, the next round offers the
// other 15. On false, errno is still the one write set.
bool write_all(int fd, std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data = data.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

Result<std::filesystem::path> running_executable() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return fail("Cannot locate the running program: " + ec.message());
    // The kernel marks a program file that was removed or replaced meanwhile.
    constexpr std::string_view deleted = " (deleted)";
    if (path.native().ends_with(deleted))
        return fail("Cannot update: the running program's file " + path.string() + " no longer exists");
    return path;
}

Result<void> replace_program_file(std::span<const std::uint8_t> package, const std::filesystem::path& target) {
    if (package.empty()) return fail("Cannot install an empty update package");
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";

    // The same folder means the same filesystem, which rename requires. For "tool" the template is
    // ".tool.update-XXXXXX", and mkostemp fills in the X's in place, hence the writable,
    // terminated buffer.
    std::string temp_name = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
    std::vector<char> temp_buffer(temp_name.begin(), temp_name.end());
    temp_buffer.push_back('\0');
    FileDescriptor file(::mkostemp(temp_buffer.data(), O_CLOEXEC));
    if (file.get() < 0) {
        int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS)
            return fail("Cannot install the update: the program folder " + folder.string() +
                        " is not writable (" + os_error_text(error) + ")");
        return fail("Cannot install the update: cannot create a file in " + folder.string() + ": " +
                    os_error_text(error));
    }
    std::string temp_path(temp_buffer.data());

    // errno is read first, before anything else can change it; a failed step
    // leaves no temporary file behind.
    auto abandon = [&](const char* step) -> Result<void> {
        int error = errno;
        ::unlink(temp_path.c_str());
        return fail("Cannot install the update: " + std::string(step) + " failed: " + os_error_text(error));
    };
    if (!write_all(file.get(), package)) return abandon("writing the new program file");
    // mkostemp creates the file with mode 0600, which could not be executed.
    if (::fchmod(file.get(), 0755) != 0) return abandon("making the new program file executable");
    // The content must reach the disk before the rename, or a crash could leave the target's name
    // on an incomplete file.
    if (::fsync(file.get()) != 0) return abandon("syncing the new program file");
    if (file.release_and_close() != 0) return abandon("closing the new program file");
    if (::rename(temp_path.c_str(), target.c_str()) != 0) return abandon("replacing the program file");

    // Make the rename itself durable.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new program is already in place here, so a failure to open or sync the folder is not
    // reported.
    if (dir.get() >= 0) ::fsync(dir.get());
    return {};
}

}  // namespace zelvora::app::updater
