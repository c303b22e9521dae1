// Set-up: where the folders go, what stops the application, and the keep
// count of automatic copies at start-up and exit.

#include <unistd.h>

#include <thread>

#include "app/app_setup.h"
#include "app_test_support.h"
#include "db/database.h"
#include "db/settings.h"

namespace zelvora::app::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// No program folder is created, so there is no flag beside it and the per-user folders are used.
TEST(SetupTest, PerUserFoldersHoldDataAndBackups) {
    TempDir dir;
    auto state = setup_app(SetupLocations{dir / "prog", dir / "user"});
    ASSERT_TRUE(state) << state.error();
    EXPECT_FALSE(state.value()->is_portable);
    EXPECT_EQ(state.value()->data_dir, dir / "user" / "Data");
    EXPECT_EQ(state.value()->backup_dir, dir / "user" / "Backups");
    EXPECT_TRUE(fs::is_directory(dir / "user" / "Backups"));
    EXPECT_TRUE(fs::is_regular_file(dir / "user" / "Data" / "zelvora.sqlite"));
}

// The parameter picks the kind of flag: true makes it a folder, false an empty file.
class PortableFlagTest : public ::testing::TestWithParam<bool> {};

TEST_P(PortableFlagTest, FlagBesideTheProgramPutsFoldersThere) {
    TempDir dir;
    const fs::path program = dir / "prog";
    fs::create_directories(program);
    if (GetParam()) {
        fs::create_directories(program / "portable.flag");  // a folder counts as well
    } else {
        write_bytes(program / "portable.flag", "");
    }
    // The user folder is passed as a failure. Set-up can succeed only if it does not need that
    // value, which shows that the flag is looked at first.
    auto state = setup_app(SetupLocations{program, fail("must not be asked")});
    ASSERT_TRUE(state) << state.error();
    EXPECT_TRUE(state.value()->is_portable);
    EXPECT_EQ(state.value()->data_dir, program / "Data");
    EXPECT_EQ(state.value()->backup_dir, program / "Backups");
    EXPECT_TRUE(fs::is_regular_file(program / "Data" / "zelvora.sqlite"));
    EXPECT_FALSE(fs::exists(dir / "user"));

    TestAppHandle app;
    // The command must report the same folders that set-up chose.
    const Answer info = call("get_app_info", json::object(), *state.value(), app);
    EXPECT_EQ(info.value["is_portable"], true);
    EXPECT_EQ(info.value["data_dir"], (program / "Data").string());
    EXPECT_EQ(info.value["backup_dir"], (program / "Backups").string());
}

INSTANTIATE_TEST_SUITE_P(FileOrFolder, PortableFlagTest, ::testing::Bool());

// With no known program folder there is nothing to look beside. An empty path is refused as well,
// since adding "Data" to it would give a folder relative to wherever the process was started.
TEST(SetupTest, PortableNeedsAProgramFolder) {
    EXPECT_FALSE(is_portable(std::nullopt));
    EXPECT_FALSE(portable_dirs(std::nullopt));
    EXPECT_FALSE(portable_dirs(fs::path()));
}

// The inner block closes the first state before the second opens the same folder, so the value has
// to come from the file.
TEST(SetupTest, ExistingDatabaseIsReused) {
    TempDir dir;
    {
        auto state = make_state(dir);
        TestAppHandle app;
        ASSERT_TRUE(call("db_execute",
                         {{"sql", "INSERT INTO application_settings (key, value, updated_at) VALUES ('k', 'v', 'x')"},
                          {"params", json::array()}},
                         *state, app)
                        .ok);
    }
    auto state = make_state(dir);
    // Must stay alive as long as the handle below is in use.
    auto guard = state->db->lock();
    ASSERT_TRUE(guard);
    EXPECT_EQ(db::get_setting(guard.value().handle(), "k"), "v");
}

// One way for set-up to fail. `prepare` runs inside the test because the obstacle has to be placed
// in that test's own folder, and `prefix` is the start of the expected error.
struct SetupFailure {
    std::string name;
    std::function<SetupLocations(const TempDir&)> prepare;
    std::string prefix;
};

// GoogleTest finds this by its signature and prints the case's name; otherwise it would show the
// object's raw bytes.
void PrintTo(const SetupFailure& f, std::ostream* os) { *os << f.name; }

class SetupFailureTest : public ::testing::TestWithParam<SetupFailure> {};

TEST_P(SetupFailureTest, StopsWithItsText) {
    TempDir dir;
    const auto result = setup_app(GetParam().prepare(dir));
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with(GetParam().prefix)) << result.error();
    // The error must be longer than its prefix. With the empty prefix of the last case the check
    // above passes for every text, and this one still demands that there is some text.
    EXPECT_GT(result.error().size(), GetParam().prefix.size()) << "the system's reason is missing";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SetupFailureTest,
    ::testing::Values(
        SetupFailure{"DataIsAFile",
                     [](const TempDir& d) {
                         write_bytes(d / "user" / "Data", "not a folder");
                         return SetupLocations{std::nullopt, d / "user"};
                     },
                     "Cannot create data dir: "},
        SetupFailure{"ParentIsAFile",
                     [](const TempDir& d) {
                         // The obstacle is one level higher than in the case before, but it still
                         // surfaces when the data folder is created.
                         write_bytes(d / "user", "");
                         return SetupLocations{std::nullopt, d / "user"};
                     },
                     "Cannot create data dir: "},
        SetupFailure{"BackupsIsAFile",
                     [](const TempDir& d) {
                         // Only the backup folder is blocked here, so the data step succeeds and
                         // the second message is expected.
                         write_bytes(d / "user" / "Backups", "");
                         return SetupLocations{std::nullopt, d / "user"};
                     },
                     "Cannot create backup dir: "},
        SetupFailure{"NoUserFolder",
                     [](const TempDir&) { return SetupLocations{std::nullopt, fail("no home")}; },
                     "Cannot resolve app data dir: "},
        SetupFailure{"DatabaseIsAFolder",
                     [](const TempDir& d) {
                         // Both folders can be created, but a folder stands where the database
                         // file belongs, so the failure comes from opening it. The wording is left
                         // open by the empty prefix.
                         fs::create_directories(d / "user" / "Data" / "zelvora.sqlite");
                         return SetupLocations{std::nullopt, d / "user"};
                     },
                     ""}),
    [](const auto& info) { return info.param.name; });

// The data folder is created before the backup folder and is not removed when the second step
// fails.
TEST(SetupTest, BackupFolderFailureLeavesTheDataFolder) {
    TempDir dir;
    write_bytes(dir / "user" / "Backups", "");
    ASSERT_FALSE(setup_app(SetupLocations{std::nullopt, dir / "user"}));
    EXPECT_TRUE(fs::is_directory(dir / "user" / "Data"));
}

TEST(SetupTest, UserFolderFollowsXdgDataHome) {
    const char* saved_xdg = std::getenv("XDG_DATA_HOME");
    const char* saved_home = std::getenv("HOME");
    // Copied into strings at once, because a later `setenv` may invalidate the pointers that
    // `getenv` returned.
    const std::string xdg = saved_xdg ? saved_xdg : "", home = saved_home ? saved_home : "";

    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(user_app_data_dir().value(), fs::path("/srv/data/com.norvixlabs.zelvora"));
    ::setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
    // The path falls back to the one under HOME, the same as when the variable is not set at all.
    EXPECT_EQ(user_app_data_dir().value(), fs::path("/home/someone/.local/share/com.norvixlabs.zelvora"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(user_app_data_dir().value(), fs::path("/home/someone/.local/share/com.norvixlabs.zelvora"));

    // A variable that was not set is removed again rather than left empty, so other tests in this
    // process see the environment as it was.
    saved_xdg ? ::setenv("XDG_DATA_HOME", xdg.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    saved_home ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

// ---- keep count ------------------------------------------------------------

struct KeepCase {
    // Absent and empty are separate cases: no stored row, and a row with no text. Both lead to the
    // default.
    std::optional<std::string> setting;
    std::uint64_t keep;
};

class KeepCountTest : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeepCountTest, BoundedOrDefault) {
    EXPECT_EQ(auto_backup_keep_count(GetParam().setting), GetParam().keep)
        << (GetParam().setting ? "\"" + *GetParam().setting + "\"" : "absent");
}

// The whole text must be digits, with at most one leading "+"; anything else gives 7. A number
// that parses is held between 3 and 30, so "2" gives 3 and "31" gives 30. The largest 64-bit value
// still parses and gives 30, while one more does not fit and gives 7, like text that is no number.
INSTANTIATE_TEST_SUITE_P(
    Settings, KeepCountTest,
    ::testing::Values(KeepCase{std::nullopt, 7}, KeepCase{"", 7}, KeepCase{"abc", 7}, KeepCase{"5.0", 7},
                      KeepCase{"-5", 7}, KeepCase{"+", 7}, KeepCase{" 5", 7}, KeepCase{"5 ", 7},
                      KeepCase{"++5", 7}, KeepCase{"0x10", 7}, KeepCase{"+5", 5}, KeepCase{"0", 3},
                      KeepCase{"1", 3}, KeepCase{"2", 3}, KeepCase{"3", 3}, KeepCase{"10", 10},
                      KeepCase{"30", 30}, KeepCase{"31", 30}, KeepCase{"1000", 30}, KeepCase{"007", 7},
                      KeepCase{"18446744073709551615", 30}, KeepCase{"18446744073709551616", 7},
                      KeepCase{"99999999999999999999999", 7}, KeepCase{"\xD9\xA5", 7}));

class StoredKeepTest : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<AppState> state = make_state(dir);

    // Replaces the row under the same key, so a test can store several values in turn and the last
    // one counts.
    void store(const json& value) {
        TestAppHandle app;
        const Answer answer = call("db_execute",
                                   {{"sql", "INSERT OR REPLACE INTO application_settings (key, value, updated_at) "
                                            "VALUES ('auto_backup_count', ?, 'now')"},
                                    {"params", json::array({value})}},
                                   *state, app);
        ASSERT_TRUE(answer.ok) << answer.error();
    }
};

TEST_F(StoredKeepTest, ReadFromTheSetting) {
    // Nothing has been stored by the test yet, so this is the answer for a new database.
    EXPECT_EQ(read_auto_backup_keep(*state), 7u);
    store("50");
    EXPECT_EQ(read_auto_backup_keep(*state), 30u);
    store("1");
    EXPECT_EQ(read_auto_backup_keep(*state), 3u);
    store(12);  // the column is TEXT, so a number is kept as its text
    EXPECT_EQ(read_auto_backup_keep(*state), 12u);
    // The leading 12 is not picked out; text after the number makes the whole setting unusable.
    store("12 copies");
    EXPECT_EQ(read_auto_backup_keep(*state), 7u);
}

TEST_F(StoredKeepTest, PoisonedLockGivesSeven) {
    // 20 is within the limits and differs from the default, so the 7 below can only mean that the
    // setting could not be read.
    store("20");
    db::poison_for_tests(*state->db);
    EXPECT_EQ(read_auto_backup_keep(*state), 7u);
}

// ---- start-up copy and exit --------------------------------------------------

TEST_F(StoredKeepTest, StartupCopyCarriesTheNativeVersion) {
    auto copy = startup_auto_backup(*state);
    ASSERT_TRUE(copy) << copy.error();
    const auto names = backup_files(state->backup_dir);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0].find("1.2.0"), std::string::npos) << names[0];
    // The call returns the path of the copy, and its last part must be the one file found in the
    // folder.
    EXPECT_EQ(fs::path(copy.value()).filename(), names[0]);
}

TEST(StartupBackupThreadTest, CopyAppearsAfterTheDelayWithoutBlocking) {
    // The thread may outlive the test, so its state lives for the process.
    static TempDir dir;
    // Declared after `dir`, so it is also destroyed before it when the process ends.
    static std::unique_ptr<AppState> state = make_state(dir);
    start_startup_backup(*state, std::chrono::milliseconds(200));
    // Looks straight away, within the 200 ms delay. A call that made the copy itself before
    // returning would already have left a file here.
    EXPECT_TRUE(backup_files(state->backup_dir).empty());
    // Waits up to 100 times 50 ms, about 5 seconds, but stops as soon as a copy appears, so a slow
    // machine gets time and a fast one loses little.
    for (int i = 0; i < 100 && backup_files(state->backup_dir).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(backup_files(state->backup_dir).size(), 1u);
}

TEST_F(StoredKeepTest, ExitWithUnwritableBackupFolderPrintsAndStillExits) {
    // Changed only after the state was built, because set-up itself stops when the backup folder
    // cannot be created. A file in the parent's place blocks the folder even for root, which
    // permission bits would not.
    state->backup_dir = dir / "blocked" / "Backups";
    write_bytes(dir / "blocked", "a file where a folder should be");
    TestAppHandle app;
    ::testing::internal::CaptureStderr();
    exit_app(*state, app);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // Only the start and the line end are compared, since the reason in between comes from the
    // system.
    EXPECT_TRUE(printed.starts_with("Auto-backup on exit failed (ignored): ")) << printed;
    EXPECT_TRUE(printed.ends_with("\n"));
    // The failed copy must not stop the exit: it is asked for exactly once, with code 0.
    EXPECT_EQ(app.exit_codes, std::vector<int>{0});
}

TEST_F(StoredKeepTest, ExitWithPoisonedLockStillExits) {
    // From here on the lock is refused, so the copy on exit cannot reach the database.
    db::poison_for_tests(*state->db);
    TestAppHandle app;
    ::testing::internal::CaptureStderr();
    exit_app(*state, app);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // Compared in full, unlike the case above, because this reason is the program's own text.
    EXPECT_EQ(printed,
              "Auto-backup on exit failed (ignored): Failed to acquire db lock: poisoned lock: another task failed "
              "inside\n");
    EXPECT_EQ(app.exit_codes, std::vector<int>{0});
}

TEST(ResourceDirsTest, InstalledDataFolderThenProgramFolder) {
    const auto dirs = default_resource_dirs();
    const auto program = program_dir();
    ASSERT_TRUE(program);
    ASSERT_EQ(dirs.size(), 2u);
    // `lexically_normal` removes the ".." by text alone, so the folder need not exist. A program
    // in `/opt/z/bin` gives `/opt/z/share/zelvora`, and it must come before the program's own
    // folder.
    EXPECT_EQ(dirs[0], (*program / ".." / "share" / "zelvora").lexically_normal());
    EXPECT_EQ(dirs[1], *program);
}

}  // namespace
}  // namespace zelvora::app::testing
