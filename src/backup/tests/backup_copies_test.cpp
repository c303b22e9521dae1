/*
 * Exercises the naming, listing, creation and rotation of backup copies against real files and a
 * real database in a temporary folder. The fixture supplies the folder and an open database, and
 * its touch helper plants files whose names or last-write times decide how they are listed.
 * Creation tests reopen the finished copy through a separate connection and check what is left on
 * disk. Rotation is driven through create_auto_backup, which also moves older automatic copies to
 * .trash. Error texts are compared whole where they are fixed, and by prefix where more detail
 * follows.
 */
#include "backup/backup_copies.h"

#include <ctime>
#include <memory>
#include <regex>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "backup/tests/backup_test_support.h"
#include "backup/vacuum_copy.h"

namespace zelvora::backup {
namespace {

using namespace zelvora::testing_support;

class BackupCopiesTest : public ::testing::Test {
protected:
    // Must stay the first member: the two below are initialised from it, and reverse destruction
    // order lets the database go before the folder object.
    TempDir dir;
    fs::path backups = dir / "Backups";
    std::unique_ptr<db::Database> database = open_database(dir / "zelvora.sqlite");

    // Creates the folder on demand, as the fixture does not make it. A second call for the same
    // name writes the file again and so renews its last-write time.
    void touch(const std::string& name, const std::string& content = "x") {
        fs::create_directories(backups);
        write_file(backups / name, content);
    }
};

TEST(BackupNamesTest, NamesFollowTheDocumentedForms) {
    EXPECT_EQ(manual_backup_name("2026-03-14_093005", kAppVersion), "Zelvora_2026-03-14_093005_v1.2.0.sqlite");
    EXPECT_EQ(auto_backup_name("2026-03-14_093005", kAppVersion), "auto_Zelvora_2026-03-14_093005_v1.2.0.sqlite");
    EXPECT_EQ(auto_backup_name("2026-03-14_093005", kRestoreVersionTag),
              "auto_Zelvora_2026-03-14_093005_vrestore.sqlite");
}

TEST(BackupNamesTest, TimestampIsLocalTimeWithoutSeparatorsInTheTime) {
    const std::time_t before = std::time(nullptr);
    const std::string stamp = backup_timestamp();
    ASSERT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d{2}-\d{2}_\d{6})"))) << stamp;
    std::tm local{};
    localtime_r(&before, &local);
    // The stamp reads YYYY-MM-DD_HHMMSS, so the year is characters 0 to 3 and the hour characters
    // 11 and 12: "2026-03-14_093005" gives 2026 and 9. tm_year counts from 1900.
    EXPECT_EQ(std::stoi(stamp.substr(0, 4)), local.tm_year + 1900);
    EXPECT_EQ(std::stoi(stamp.substr(11, 2)), local.tm_hour);
}

struct CreatedAtCase {
    std::string filename;
    std::optional<std::string> created_at;
};

class CreatedAtTest : public ::testing::TestWithParam<CreatedAtCase> {};

TEST_P(CreatedAtTest, StampIsTakenFromTheName) {
    EXPECT_EQ(created_at_from_name(GetParam().filename), GetParam().created_at);
}

// A time counts when six digits directly follow the date, so "_0930" and "_09300a" leave the date
// alone. The first date wins, even over a later full stamp. "ab-cd-efgh" shows that the match goes
// by shape, not by digits, and a doubled extension does not hide the stamp.
INSTANTIATE_TEST_SUITE_P(
    Names, CreatedAtTest,
    ::testing::Values(CreatedAtCase{"Zelvora_2026-03-14_093005_v1.2.0.sqlite", "2026-03-14_093005"},
                      CreatedAtCase{"auto_Zelvora_2026-03-14_093005_vrestore.sqlite", "2026-03-14_093005"},
                      CreatedAtCase{"copy_2026-03-14_0930.sqlite", "2026-03-14"},
                      CreatedAtCase{"copy.sqlite", std::nullopt},
                      CreatedAtCase{"ab-cd-efgh.sqlite", "ab-cd-efgh"},
                      CreatedAtCase{"x_2026-03-14_093005.sqlite.sqlite", "2026-03-14_093005"},
                      CreatedAtCase{"2026-03-14_09300a.sqlite", "2026-03-14"},
                      CreatedAtCase{"a_2026-01-01_b_2026-02-02_120000.sqlite", "2026-01-01"},
                      CreatedAtCase{"", std::nullopt}));

TEST_F(BackupCopiesTest, MissingFolderListsAsEmpty) {
    auto listed = list_backups(dir / "nowhere");
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_TRUE(listed.value().empty());
}

// Each of the first entries fails for its own reason: a directory, an extension in the wrong case,
// a longer extension, a name that std::filesystem treats as having no extension, and a link whose
// target does not exist.
TEST_F(BackupCopiesTest, OnlyRegularFilesWithTheExactExtensionAreListed) {
    fs::create_directories(backups / "folder.sqlite");
    touch("upper.SQLITE");
    touch("live.sqlite-wal");
    touch(".sqlite");
    fs::create_symlink(backups / "gone.sqlite", backups / "dangling.sqlite");
    auto listed = list_backups(backups);
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_TRUE(listed.value().empty());

    touch("real.sqlite");
    fs::create_symlink(backups / "real.sqlite", backups / "link.sqlite");
    listed = list_backups(backups);
    ASSERT_TRUE(listed.ok());
    // A link to a regular file counts as one, so both real.sqlite and link.sqlite are listed.
    EXPECT_EQ(listed.value().size(), 2u);
}

TEST_F(BackupCopiesTest, ListingReadsStampsKindsAndSizes) {
    fs::create_directories(backups);
    touch("Zelvora_2026-03-14_093005_v1.2.0.sqlite", "12345");
    touch("auto_Zelvora_2026-03-14_093005_vrestore.sqlite");
    touch("copy_2026-03-14_0930.sqlite");
    touch("auto_.sqlite");
    touch("auto.sqlite");
    touch("x_2026-03-15.sqlite");
    // No stamp in the name: the last-write time stands in.
    touch("copy.sqlite");
    std::tm when{};
    // The fields describe 2024-06-07 08:09:10 local time: tm_mon counts from 0, so 5 is June, and
    // tm_isdst = -1 lets mktime work out daylight saving. The listing should show it as
    // "2024-06-07_080910".
    when.tm_year = 2024 - 1900;
    when.tm_mon = 5;
    when.tm_mday = 7;
    when.tm_hour = 8;
    when.tm_min = 9;
    when.tm_sec = 10;
    when.tm_isdst = -1;
    const utimbuf times{std::mktime(&when), std::mktime(&when)};
    ASSERT_EQ(::utime((backups / "copy.sqlite").c_str(), &times), 0);
    // The time has to be set after the write, because writing the file would move its last-write
    // time to now.
    touch("auto.sqlite");
    ASSERT_EQ(::utime((backups / "auto.sqlite").c_str(), &times), 0);
    touch("auto_.sqlite");
    ASSERT_EQ(::utime((backups / "auto_.sqlite").c_str(), &times), 0);

    auto listed = list_backups(backups);
    ASSERT_TRUE(listed.ok()) << listed.error();
    std::vector<std::string> order;
    for (const auto& entry : listed.value()) order.push_back(entry.filename + "|" + entry.created_at + "|" +
                                                             (entry.is_auto_backup ? "auto" : "manual"));
    // Newest first, with stamps compared as text: "2026-03-15" beats "2026-03-14_093005", which
    // beats the shorter "2026-03-14". The prefix "auto_" with its underscore makes a copy
    // automatic, so auto.sqlite is manual and auto_.sqlite is not.
    const std::vector<std::string> expected_head = {
        "x_2026-03-15.sqlite|2026-03-15|manual",
        "Zelvora_2026-03-14_093005_v1.2.0.sqlite|2026-03-14_093005|manual",
        "auto_Zelvora_2026-03-14_093005_vrestore.sqlite|2026-03-14_093005|auto",
        "copy_2026-03-14_0930.sqlite|2026-03-14|manual",
    };
    ASSERT_EQ(order.size(), 7u);
    // Equal stamps keep folder order, so compare the two 093005 entries as a set.
    EXPECT_EQ(order[0], expected_head[0]);
    EXPECT_EQ(std::set<std::string>(order.begin() + 1, order.begin() + 3),
              std::set<std::string>(expected_head.begin() + 1, expected_head.begin() + 3));
    EXPECT_EQ(order[3], expected_head[3]);
    // The three files without a stamp share one last-write time, so their order among themselves
    // is not fixed either.
    EXPECT_EQ(std::set<std::string>(order.begin() + 4, order.end()),
              (std::set<std::string>{"copy.sqlite|2024-06-07_080910|manual", "auto.sqlite|2024-06-07_080910|manual",
                                      "auto_.sqlite|2024-06-07_080910|auto"}));

    const auto& manual = *std::find_if(listed.value().begin(), listed.value().end(),
                                       [](const BackupEntry& e) { return e.filename.starts_with("Zelvora_"); });
    EXPECT_EQ(manual.size_bytes, 5u);
    EXPECT_EQ(manual.path, (backups / "Zelvora_2026-03-14_093005_v1.2.0.sqlite").string());
}

TEST_F(BackupCopiesTest, EntryJsonKeepsDeclaredFieldOrder) {
    BackupEntry entry{"a.sqlite", "/b/a.sqlite", 7, "2026-03-14", true};
    // Compared as text because the key order matters; a plain nlohmann::json object would sort its
    // keys and put created_at first.
    EXPECT_EQ(entry.to_json().dump(),
              R"({"filename":"a.sqlite","path":"/b/a.sqlite","size_bytes":7,"created_at":"2026-03-14","is_auto_backup":true})");
    EXPECT_EQ(backup_entries_to_json({entry, entry}).size(), 2u);
}

TEST_F(BackupCopiesTest, NameThatIsNotUtf8ListsWithEmptyFilenameAndReplacedPath) {
    fs::create_directories(backups);
    // The byte 0xFF cannot occur in UTF-8. The file is still listed, with an empty filename, while
    // its path carries U+FFFD (bytes EF BF BD) in place of that byte.
    touch("bad\xff_2026-03-14_093005.sqlite");
    auto listed = list_backups(backups);
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed.value().size(), 1u);
    EXPECT_EQ(listed.value()[0].filename, "");
    EXPECT_NE(listed.value()[0].path.find("bad\xEF\xBF\xBD_"), std::string::npos);
}

// Unlike a missing folder, which lists as empty, a path that exists but is no folder is an error.
TEST_F(BackupCopiesTest, ListingAFileInsteadOfAFolderFails) {
    write_file(dir / "plain", "x");
    auto listed = list_backups(dir / "plain");
    ASSERT_FALSE(listed.ok());
    EXPECT_TRUE(listed.error().starts_with("Failed to read backup directory " + (dir / "plain").string() + ": "))
        << listed.error();
}

TEST_F(BackupCopiesTest, ManualCopyHoldsEverythingCommittedIncludingTheWriteAheadLog) {
    insert_customers(*database, 1, 25, "عميل ");
    // Makes sure the write-ahead log holds data before the copy; otherwise the test would not show
    // that committed rows still in the log reach the copy.
    ASSERT_GT(fs::file_size(dir / "zelvora.sqlite-wal"), 0u);

    auto made = create_backup(*database, backups);
    ASSERT_TRUE(made.ok()) << made.error();
    const fs::path copy = made.value();
    EXPECT_EQ(copy.parent_path(), backups);
    EXPECT_TRUE(std::regex_match(copy.filename().string(),
                                 std::regex(R"(Zelvora_\d{4}-\d{2}-\d{2}_\d{6}_v1\.2\.0\.sqlite)")));
    RawConnection raw(copy, SQLITE_OPEN_READONLY);
    EXPECT_EQ(column_texts(raw.handle, "SELECT COUNT(*) FROM customers"), std::vector<std::string>{"25"});
    EXPECT_EQ(column_texts(raw.handle, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    // Nothing but the finished copy is left in the folder.
    EXPECT_EQ(folder_names(backups), std::vector<std::string>{copy.filename().string()});
}

// Runs `make` twice within one second into a folder of its own, retrying in
// a fresh folder when the two calls fall into different seconds.
struct TwoCopies {
    // The folder travels with the results because the caller still opens the copies by path.
    std::unique_ptr<TempDir> folder;
    Result<std::string> first;
    Result<std::string> second;
};

template <class Make>
TwoCopies twice_in_one_second(const Make& make) {
    for (;;) {
        auto folder = std::make_unique<TempDir>();
        const std::string before = backup_timestamp();
        auto first = make(folder->path());
        auto second = make(folder->path());
        // Stamps have a resolution of one second, so an equal stamp before and after means both
        // calls used the same one and aimed at the same name. Otherwise the attempt is dropped
        // with its folder.
        if (backup_timestamp() == before) return {std::move(folder), std::move(first), std::move(second)};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TEST_F(BackupCopiesTest, SecondCopyInTheSameSecondIsRefusedAndTheFirstKept) {
    for (bool automatic : {false, true}) {
        // A keep count of 0 turns rotation off, so the first automatic copy cannot be moved away
        // and its name stays taken for the second call.
        auto [folder, first, second] = twice_in_one_second([&](const fs::path& into) {
            return automatic ? create_auto_backup(*database, into, 0) : create_backup(*database, into);
        });
        ASSERT_TRUE(first.ok()) << first.error();
        ASSERT_FALSE(second.ok());
        EXPECT_EQ(second.error(), automatic ? "VACUUM INTO (auto) failed: output file already exists"
                                            : "VACUUM INTO failed: output file already exists");
        RawConnection raw(first.value(), SQLITE_OPEN_READONLY);
        EXPECT_EQ(column_texts(raw.handle, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        // One name left means the refused attempt did not leave a working file beside the first
        // copy.
        EXPECT_EQ(folder_names(folder->path()).size(), 1u);
    }
}

// VACUUM INTO accepts an existing file when it is empty, and the wrapper has to keep that: an
// empty target is overwritten, while the test above shows a filled one refused.
TEST_F(BackupCopiesTest, EmptyFileAtTheTargetNameIsReplacedLikeTheEngineDoes) {
    fs::create_directories(backups);
    const fs::path target = backups / "empty.sqlite";
    write_file(target, "");
    auto guard = database->lock();
    ASSERT_TRUE(vacuum_into_new_file(guard.value().handle(), target).ok());
    EXPECT_GT(fs::file_size(target), 0u);
}

TEST_F(BackupCopiesTest, RotationKeepsTheNewestAutomaticCopiesAndMovesTheRest) {
    fs::create_directories(backups / ".trash");
    write_file(backups / ".trash" / "auto_Zelvora_2020-01-01_000000_v1.2.0.sqlite", "old trash");
    for (const char* stamp : {"2021-01-01_000000", "2022-01-01_000000", "2023-01-01_000000", "2024-01-01_000000"}) {
        touch(auto_backup_name(stamp, kAppVersion));
    }
    touch("Zelvora_2019-01-01_000000_v1.2.0.sqlite");

    // The count includes the copy just made. Four older automatic copies and the new one make
    // five, so keeping 3 leaves 2023, 2024 and the new one and moves 2021 and 2022. The manual
    // copy from 2019 is older than them but does not take part.
    auto made = create_auto_backup(*database, backups, 3);
    ASSERT_TRUE(made.ok()) << made.error();

    const fs::path newest = made.value();
    // The expected names are in byte order: "." sorts before "Z", and "Z" before "a". The new copy
    // comes last because its stamp is later than 2024.
    EXPECT_EQ(folder_names(backups),
              (std::vector<std::string>{".trash", "Zelvora_2019-01-01_000000_v1.2.0.sqlite",
                                        "auto_Zelvora_2023-01-01_000000_v1.2.0.sqlite",
                                        "auto_Zelvora_2024-01-01_000000_v1.2.0.sqlite", newest.filename().string()}));
    EXPECT_EQ(folder_names(backups / ".trash"),
              (std::vector<std::string>{"auto_Zelvora_2020-01-01_000000_v1.2.0.sqlite",
                                        "auto_Zelvora_2021-01-01_000000_v1.2.0.sqlite",
                                        "auto_Zelvora_2022-01-01_000000_v1.2.0.sqlite"}));
    // Files already in .trash stay there with their contents; rotation adds to the folder and does
    // not clear it.
    EXPECT_EQ(read_file(backups / ".trash" / "auto_Zelvora_2020-01-01_000000_v1.2.0.sqlite"), "old trash");
}

// `earlier` automatic copies are planted before one more is made, and `expected_left` counts what
// the listing shows afterwards, the new copy included.
struct KeepCase {
    std::optional<std::uint64_t> keep;
    int earlier;
    std::size_t expected_left;
};

// Takes the parameter interface alone, since TestWithParam would bring in a second ::testing::Test
// base beside the fixture's.
class RotationKeepTest : public BackupCopiesTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(RotationKeepTest, KeepCountDecidesHowManyStay) {
    for (int i = 0; i < GetParam().earlier; ++i) {
        // Days run from 01, padded to two digits so the names sort by date: i = 8 gives "09" and i
        // = 9 gives "10". Alternating the version tag shows that copies tagged for a restore are
        // counted like the others.
        touch(auto_backup_name("2020-01-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + "_000000",
                               i % 2 ? kRestoreVersionTag : kAppVersion));
    }
    auto made = create_auto_backup(*database, backups, GetParam().keep);
    ASSERT_TRUE(made.ok()) << made.error();
    auto listed = list_backups(backups);
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(listed.value().size(), GetParam().expected_left);
    EXPECT_EQ(listed.value().front().path, made.value());
}

// With 0, nothing is moved: 12 + 1 = 13. With no value the limit is 7, so 9 + 1 = 10 shrinks to 7.
// With 3, five copies shrink to three, but two stay as they are. With 1, just the new copy
// remains.
INSTANTIATE_TEST_SUITE_P(Keep, RotationKeepTest,
                         ::testing::Values(KeepCase{0, 12, 13}, KeepCase{std::nullopt, 9, 7}, KeepCase{3, 4, 3},
                                           KeepCase{3, 1, 2}, KeepCase{1, 5, 1}));

TEST_F(BackupCopiesTest, FailedMoveWarnsPerFileAndStillAnswersTheNewCopy) {
    fs::create_directories(backups);
    // A plain file under the name .trash keeps the trash folder from being made, so each move
    // fails.
    write_file(backups / ".trash", "a file where the folder should be");
    touch(auto_backup_name("2020-01-01_000000", kAppVersion));
    touch(auto_backup_name("2020-01-02_000000", kAppVersion));

    ::testing::internal::CaptureStderr();
    auto made = create_auto_backup(*database, backups, 1);
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(made.ok()) << made.error();

    // Appending an empty component gives the folder path its trailing separator, so the prefix
    // runs straight into the file name.
    const std::string prefix = "Warning: failed to move old auto-backup " + (backups / "").string();
    // Keeping 1 leaves two old copies to move. Two lines show that the first failure did not stop
    // the second attempt, and the call still succeeds because the new copy was already made.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 2) << warnings;
    EXPECT_NE(warnings.find(prefix + "auto_Zelvora_2020-01-02_000000_v1.2.0.sqlite to trash: Failed to move "),
              std::string::npos)
        << warnings;
    EXPECT_TRUE(fs::exists(backups / auto_backup_name("2020-01-01_000000", kAppVersion)));
}

TEST_F(BackupCopiesTest, AFailedCopyNamesItsOwnFileNotItsWorkingName) {
    // The parent folder "gone" does not exist and vacuum_into_new_file does not create it, so the
    // engine cannot write there. The error has to name the requested target and must not show a
    // ".partial" name.
    const fs::path target = dir / "gone" / "copy.sqlite";
    auto guard = database->lock();
    ASSERT_TRUE(guard.ok());
    auto copied = vacuum_into_new_file(guard.value().handle(), target);
    ASSERT_FALSE(copied.ok());
    EXPECT_NE(copied.error().find(target.string()), std::string::npos) << copied.error();
    EXPECT_EQ(copied.error().find(".partial"), std::string::npos) << copied.error();
}

TEST_F(BackupCopiesTest, CopyErrorsAnswerTheirTexts) {
    // The backup folder cannot be created below a plain file.
    write_file(dir / "blocker", "x");
    for (bool automatic : {false, true}) {
        auto made = automatic ? create_auto_backup(*database, dir / "blocker" / "Backups", 7)
                              : create_backup(*database, dir / "blocker" / "Backups");
        ASSERT_FALSE(made.ok());
        EXPECT_TRUE(made.error().starts_with("Failed to create directory " + (dir / "blocker" / "Backups").string() + ": "))
            << made.error();
    }

    // Such a name is legal on Linux but is not UTF-8. Manual and automatic copies refuse it with
    // different texts.
    const fs::path odd = dir / "Back\xffups";
    auto manual = create_backup(*database, odd);
    ASSERT_FALSE(manual.ok());
    EXPECT_EQ(manual.error(), "Backup path contains non-UTF-8 characters");
    auto automatic = create_auto_backup(*database, odd, 7);
    ASSERT_FALSE(automatic.ok());
    EXPECT_EQ(automatic.error(), "Auto-backup path contains non-UTF-8 characters");

    // Poisoning comes last because taking the database lock fails from here on, which would hide
    // the errors checked above.
    db::poison_for_tests(*database);
    manual = create_backup(*database, backups);
    ASSERT_FALSE(manual.ok());
    EXPECT_EQ(manual.error(), "Failed to acquire db lock: poisoned lock: another task failed inside");
    automatic = create_auto_backup(*database, backups, 7);
    ASSERT_FALSE(automatic.ok());
    EXPECT_EQ(automatic.error(), "Failed to acquire db lock: poisoned lock: another task failed inside");
    // A copy that fails at the lock leaves no file in the backup folder.
    EXPECT_TRUE(folder_names(backups).empty());
}

}  // namespace
}  // namespace zelvora::backup
