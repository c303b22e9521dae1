// Kills a process with SIGKILL at random moments while it imports a document,
// restores a copy or writes a copy, then checks that the database is sound and
// holds either all or none of the interrupted change.

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "backup/backup_copies.h"
#include "backup/backup_restore.h"
#include "backup/tests/backup_test_support.h"
#include "db/export_import.h"
#include "db/tests/transfer_fixture.h"

namespace zelvora::backup {
namespace {

using namespace zelvora::testing_support;
using Clock = std::chrono::steady_clock;

// Killed runs per test; the reference run comes on top.
constexpr int kRuns = 50;

// Every row of every application table, in storage order, as one text.
std::string fingerprint(const fs::path& file) {
    // The connection is writable, so SQLite can recover from a journal that a killed child left
    // behind before the rows are read.
    RawConnection raw(file);
    std::string out;
    for (std::string_view table : db::EXPORT_TABLES) {
        // The table name heads its rows, so a row that moved to another table changes the text.
        out += "#" + std::string(table) + "\n";
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(raw.handle, ("SELECT * FROM \"" + std::string(table) + "\" ORDER BY rowid").c_str(), -1,
                               &stmt, nullptr) != SQLITE_OK) {
            // Readable fingerprints begin with '#', so this text matches none of them.
            return "<unreadable: " + std::string(sqlite3_errmsg(raw.handle)) + ">";
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                // The type code keeps NULL ("5:|") apart from an empty text ("3:|").
                out += std::to_string(sqlite3_column_type(stmt, c)) + ":" +
                       (text ? reinterpret_cast<const char*>(text) : "") + "|";
            }
            out += "\n";
        }
        sqlite3_finalize(stmt);
    }
    return out;
}

std::string integrity(const fs::path& file) {
    RawConnection raw(file);
    // A sound database answers the single row "ok"; otherwise the rows describe problems, and the
    // first is enough to fail a test.
    const auto rows = column_texts(raw.handle, "PRAGMA integrity_check");
    return rows.empty() ? "<no answer>" : rows.front();
}

// Runs `operation` on the database in a child process. With `kill_after`, the
// child is killed that long after it has opened the database; answers how long
// the child ran from then on.
Clock::duration run_child(const fs::path& db_file, const std::function<void(db::Database&)>& operation,
                          std::optional<Clock::duration> kill_after) {
    // The child reports through this pipe that the database is open, so the kill delay covers the
    // operation and not the start-up.
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    // Pending stdio output would otherwise be copied into the child and could be printed twice.
    std::fflush(nullptr);
    // The child has to leave through `_exit`: returning from here would run the rest of the test
    // in a second process.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        // Opened after the fork, because an SQLite connection must not be carried into a child
        // process.
        auto database = open_database(db_file);
        const char byte = 'r';
        if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
        operation(*database);
        // `_exit` runs no destructors, so the database is released by hand, and that time counts
        // towards the measured span.
        database.reset();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // If the child dies before writing its byte, read returns 0 instead of blocking, because the
    // parent has closed its own write end. Nothing is killed then.
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    const auto start = Clock::now();
    if (started && kill_after) {
        // A child that finishes during the sleep stays a zombie until `waitpid`, so its pid cannot
        // pass to another process and the signal cannot hit a stranger.
        std::this_thread::sleep_for(*kill_after);
        ::kill(pid, SIGKILL);
    }
    // Once this returns the child is gone along with its file locks, and the caller may inspect
    // the files.
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto ran = Clock::now() - start;
    if (!kill_after) {
        // Status 0 says that the operation returned, not that it succeeded; the result is judged
        // from the files by `check`. Killed runs are exempt, since they may end either way.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "reference run failed";
    }
    return ran;
}

// Holds the starting state that all runs of a test share. gtest builds a new fixture for each
// test, so each one seeds its own `before_file` and restarts the random sequence.
class CrashTest : public ::testing::Test {
protected:
    // Must stay declared above `before_file`, whose initialiser uses it.
    TempDir dir;
    fs::path before_file = dir / "before.sqlite";
    // The fixed seed repeats the same draws, but where a kill lands still depends on the machine's
    // timing.
    std::mt19937 random{20260314};

    void SetUp() override {
        auto database = open_database(before_file);
        insert_customers(*database, 1, 300, "before ");
    }

    // A fresh live database (state "before") with its backup folder.
    fs::path fresh_workspace(int run) {
        // The reference run passes -1 and gets "run-1", clear of "run0" onwards.
        const fs::path work = dir / ("run" + std::to_string(run));
        fs::create_directories(work / "Data");
        fs::create_directories(work / "Backups");
        fs::copy_file(before_file, work / "Data" / "zelvora.sqlite");
        return work;
    }

    // Both ends are included, so a delay of 0 kills the child as soon as it has reported.
    Clock::duration random_delay(Clock::duration span) {
        std::uniform_int_distribution<long> pick(0, std::chrono::duration_cast<std::chrono::microseconds>(span).count());
        return std::chrono::microseconds(pick(random));
    }

    // Reference run, then kRuns killed runs; `check` judges each workspace.
    void crash_many_times(const std::function<void(const fs::path& work)>& prepare,
                          const std::function<void(db::Database&, const fs::path& work)>& operation,
                          const std::function<void(const fs::path& work)>& check) {
        const fs::path reference = fresh_workspace(-1);
        prepare(reference);
        const auto span = run_child(reference / "Data" / "zelvora.sqlite",
                                    [&](db::Database& d) { operation(d, reference); }, std::nullopt);
        // Has to come before the killed runs: the import test takes its finished state from this
        // first call.
        check(reference);
        for (int run = 0; run < kRuns; ++run) {
            const fs::path work = fresh_workspace(run);
            prepare(work);
            // The delay reaches a fifth past the reference time. With a span of 100 ms it lies
            // between 0 and 120 ms, so about one kill in six is set for after the time the
            // reference run needed.
            run_child(work / "Data" / "zelvora.sqlite", [&](db::Database& d) { operation(d, work); },
                      random_delay(span + span / 5));
            SCOPED_TRACE("run " + std::to_string(run));
            check(work);
            fs::remove_all(work);
        }
    }
};

TEST_F(CrashTest, KilledImportLeavesAllOrNothing) {
    nlohmann::json document;
    {
        // The document comes from a separate database, so `before_file` stays untouched. The 6000
        // extra customers lengthen the import and widen the window in which a kill can land.
        auto other = open_database(dir / "other.sqlite");
        fill_every_table(*other);
        insert_customers(*other, 1000, 6000, "after ");
        document = db::db_export_all(*other).value();
    }
    const std::string none = fingerprint(before_file);
    std::string all;
    int interrupted = 0;

    crash_many_times(
        [](const fs::path&) {},
        [&](db::Database& d, const fs::path&) { (void)db::db_import_all(d, document); },
        [&](const fs::path& work) {
            const fs::path live = work / "Data" / "zelvora.sqlite";
            ASSERT_EQ(integrity(live), "ok");
            const std::string state = fingerprint(live);
            if (all.empty()) all = state;  // the reference run completes
            // If the import changed nothing, both states would be equal and the all-or-nothing
            // check below would prove nothing.
            ASSERT_NE(all, none);
            EXPECT_TRUE(state == none || state == all) << "a partial import is visible";
            if (state == none) ++interrupted;
            // A safety copy carries the final name only when it is complete.
            for (const auto& name : folder_names(work / "Data")) {
                // Partial copies start with a dot and are skipped here. A named safety copy must
                // hold the old state even when the import itself went through.
                if (!name.starts_with("backup_pre_import_")) continue;
                EXPECT_EQ(integrity(work / "Data" / name), "ok") << name;
                EXPECT_EQ(fingerprint(work / "Data" / name), none) << name;
            }
        });
    // Reported, not asserted. A count of 0 or 50 means that all the kills fell on one side of the
    // commit.
    std::printf("import: %d of %d runs were cut before the commit\n", interrupted, kRuns);
}

TEST_F(CrashTest, KilledRestoreLeavesAllOrNothing) {
    const fs::path copy_source = dir / "copy.sqlite";
    {
        auto other = open_database(dir / "other.sqlite");
        fill_every_table(*other);
        insert_customers(*other, 1000, 6000, "restored ");
        auto guard = other->lock();
        // VACUUM INTO writes one self-contained file, which can then be copied into each workspace
        // by itself.
        ASSERT_EQ(sqlite3_exec(guard.value().handle(), ("VACUUM INTO '" + copy_source.string() + "'").c_str(), nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
    }
    const std::string copy_name = "Zelvora_2026-01-01_000000_v1.2.0.sqlite";
    const std::string none = fingerprint(before_file);
    // Known before the first run, unlike in the import test, because a restore has to reproduce
    // the copy's rows exactly.
    const std::string all = fingerprint(copy_source);
    int interrupted = 0;

    crash_many_times(
        [&](const fs::path& work) { fs::copy_file(copy_source, work / "Backups" / copy_name); },
        [&](db::Database& d, const fs::path& work) {
            (void)restore_backup(d, work / "Backups", (work / "Backups" / copy_name).string());
        },
        [&](const fs::path& work) {
            const fs::path live = work / "Data" / "zelvora.sqlite";
            ASSERT_EQ(integrity(live), "ok");
            const std::string state = fingerprint(live);
            EXPECT_TRUE(state == none || state == all) << "a partial restore is visible";
            if (state == none) ++interrupted;
            auto listed = list_backups(work / "Backups");
            ASSERT_TRUE(listed.ok());
            for (const auto& entry : listed.value()) {
                EXPECT_EQ(integrity(entry.path), "ok") << entry.path;
                // The restored copy must come through unchanged; any other listed copy must show
                // the database as it was before the restore.
                EXPECT_EQ(fingerprint(entry.path), entry.filename == copy_name ? all : none) << entry.path;
            }
        });
    std::printf("restore: %d of %d runs were cut before the copy landed\n", interrupted, kRuns);
}

TEST_F(CrashTest, KilledCopyNeverLeavesAHalfWrittenCopyUnderItsName) {
    {
        auto database = open_database(before_file);
        // Added to `before_file` itself, since the live database is what gets copied. Ids 1000 to
        // 8999 stay clear of the 1 to 300 from `SetUp`, and the fingerprint must be taken
        // afterwards.
        insert_customers(*database, 1000, 8000, "more ");
    }
    const std::string none = fingerprint(before_file);
    int finished = 0;

    crash_many_times(
        [&](const fs::path& work) {
            // Older automatic copies so that rotation runs too.
            for (const char* stamp : {"2020-01-01_000000", "2020-01-02_000000"}) {
                // These hold the same rows as the live database, so the check below needs no
                // exception for them.
                fs::copy_file(before_file, work / "Backups" / auto_backup_name(stamp, kAppVersion));
            }
        },
        [&](db::Database& d, const fs::path& work) { (void)create_auto_backup(d, work / "Backups", 2); },
        [&](const fs::path& work) {
            const fs::path live = work / "Data" / "zelvora.sqlite";
            ASSERT_EQ(integrity(live), "ok");
            // Copying must not alter its source, so only one state is allowed here.
            EXPECT_EQ(fingerprint(live), none);
            auto listed = list_backups(work / "Backups");
            ASSERT_TRUE(listed.ok());
            for (const auto& entry : listed.value()) {
                EXPECT_EQ(integrity(entry.path), "ok") << entry.path;
                EXPECT_EQ(fingerprint(entry.path), none) << entry.path;
                // Leaves out the two prepared copies and counts the new ones.
                if (!entry.filename.starts_with("auto_Zelvora_2020")) ++finished;
            }
        });
    // The reference run's copy is in the count too, hence the minus one.
    std::printf("copy: %d of %d runs (and the reference run) finished their copy\n", finished - 1, kRuns);
}

}  // namespace
}  // namespace zelvora::backup
