/*
 * Checks how a package's bytes take the place of the program file: as a new file with mode 0755,
 * with the old one kept on failure and no temporary file left behind. The tests call
 * replace_program_file directly on a temporary folder, so neither server nor signature takes part.
 * The read-only case runs through a helper that gives up root in a child process. The last test
 * checks the path reported for the running program.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/tests/updater_test_support.h"
#include "app/updater_install.h"
#include "common/tests/test_files.h"

namespace zelvora::app::updater {
namespace {

namespace fs = std::filesystem;
using testing::as_bytes;
using testing_support::folder_names;
using testing_support::read_file;
using testing_support::write_file;

class TempFolder : public testing_support::TempDir {
public:
    TempFolder() {
        // Open to every user, so an unprivileged child can reach folders below it.
        fs::permissions(path(), fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
    }
};

// Runs `attempt` as an unprivileged user when the tests run as root, since
// root writes into read-only folders regardless; answers its error text.
std::string error_text_without_privileges(const std::function<Result<void>()>& attempt) {
    if (::geteuid() != 0) {
        auto result = attempt();
        return result.ok() ? "" : result.error();
    }
    // The child has its own copy of memory, so its error text can come back only through the pipe.
    int channel[2];
    if (::pipe(channel) != 0) return "pipe failed";
    pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // Sent if dropping root fails, since an empty text would read as success.
        std::string text = "could not drop privileges";
        // The group goes first: once the user id is no longer root, setgid would be refused.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            auto result = attempt();
            text = result.ok() ? "" : result.error();
        }
        (void)!::write(channel[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    // Reads until the pipe ends, which happens only once all write ends are closed; that is why
    // the parent closes its own before this loop.
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return text;
}

TEST(ProgramReplacement, ReplacesTheFileWithAnExecutableCopyAndLeavesNoTemporaryFile) {
    TempFolder folder;
    fs::path target = folder.path() / "zelvora";
    write_file(target, "old program");
    // Starts at 0600, so the 0755 expected below must be set by the replacement and cannot be
    // inherited.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);

    auto result = replace_program_file(as_bytes("new program 1.4.0"), target);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(read_file(target), "new program 1.4.0");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0755));
    EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"zelvora"});
}

TEST(ProgramReplacement, KeepsTheOldFileOpenForTheRunningProcess) {
    // The running program keeps executing the old file: a reader opened
    // before the replacement still sees the old content.
    TempFolder folder;
    fs::path target = folder.path() / "zelvora";
    write_file(target, "old program");
    // Opened before the replacement but read after it. Writing into the existing file would show
    // the new content here; a new file under the same name leaves the old one intact for its
    // readers.
    std::ifstream running(target, std::ios::binary);

    ASSERT_TRUE(replace_program_file(as_bytes("new program"), target).ok());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(running), {}), "old program");
    EXPECT_EQ(read_file(target), "new program");
}

TEST(ProgramReplacement, CreatesTheFileWhenAbsent) {
    TempFolder folder;
    fs::path target = folder.path() / "zelvora";
    ASSERT_TRUE(replace_program_file(as_bytes("program"), target).ok());
    EXPECT_EQ(read_file(target), "program");
}

TEST(ProgramReplacement, ReadOnlyFolderFailsClearlyAndChangesNothing) {
    TempFolder folder;
    fs::path bin = folder.path() / "bin";
    fs::create_directory(bin);
    fs::path target = bin / "zelvora";
    write_file(target, "old program");
    fs::permissions(target, fs::perms(0755));
    // The program file stays writable for its owner; it is the folder, at 0555, that refuses a new
    // entry.
    fs::permissions(bin, fs::perms(0555));

    std::string error =
        error_text_without_privileges([&] { return replace_program_file(as_bytes("new program"), target); });
    // rfind with position 0 tests for a prefix, leaving the system's reason after it open.
    EXPECT_EQ(error.rfind("Cannot install the update: the program folder " + bin.string() + " is not writable", 0),
              0u)
        << error;
    EXPECT_EQ(read_file(target), "old program");
    EXPECT_EQ(folder_names(bin), std::vector<std::string>{"zelvora"});
}

TEST(ProgramReplacement, RefusesAnEmptyPackage) {
    TempFolder folder;
    fs::path target = folder.path() / "zelvora";
    write_file(target, "old program");
    // Refused before the target is touched, or the program would become an empty file.
    auto result = replace_program_file({}, target);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Cannot install an empty update package");
    EXPECT_EQ(read_file(target), "old program");
}

TEST(ProgramReplacement, FailedRenameRemovesTheTemporaryFile) {
    // A folder standing where the program should be cannot be replaced by a file.
    TempFolder folder;
    fs::path target = folder.path() / "zelvora";
    fs::create_directory(target);
    // Gives the folder content whose survival can be checked after the failure.
    write_file(target / "keep", "x");
    auto result = replace_program_file(as_bytes("new program"), target);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().rfind("Cannot install the update: replacing the program file failed: ", 0), 0u)
        << result.error();
    EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"zelvora"});
    EXPECT_EQ(read_file(target / "keep"), "x");
}

TEST(RunningExecutable, IsThisTestProgram) {
    auto path = running_executable();
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_TRUE(path.value().is_absolute());
    // Must match the name under which the test program is built.
    EXPECT_EQ(path.value().filename(), "app_tests");
}

}  // namespace
}  // namespace zelvora::app::updater
