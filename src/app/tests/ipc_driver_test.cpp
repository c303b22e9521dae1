// The real zelvora-ipc program: set-up, one reply a line, exit statuses.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app_test_support.h"
#include "ipc_driver_support.h"

namespace zelvora::app::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// GoogleTest builds a new fixture for each test, so each has its own TempDir, while two runs
// within one test share a database. The order of the members matters: data_home and app_dir are
// made from dir, and members are initialised in the order they are declared.
class IpcDriverTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest leave out the test body, so a missing program
    // gives this one message and not a row of failures that follow from it.
    void SetUp() override { ASSERT_TRUE(fs::exists(kDriver)) << kDriver << " is not built"; }
    TempDir dir;
    std::string data_home = (dir / "xdg").string();
    fs::path app_dir = dir / "xdg" / "com.norvixlabs.zelvora";
};

TEST_F(IpcDriverTest, OneReplyPerRequestInOrder) {
    // Eight lines go in and seven replies come out, as the empty third line gets none. Later
    // replies therefore sit one place before their requests: "not json" is answered by replies[2]
    // and open_external by replies[6]. Four of the requests are refused, and the exit status is 0
    // all the same.
    const DriverRun run = run_driver(dir, kDriver, data_home,
                               {R"({"cmd": "get_app_info"})",
                                R"({"cmd": "db_select", "args": {"sql": "SELECT ? || 'b' AS t", "params": ["a"]}})",
                                "", "not json", R"({"cmd": "GET_APP_INFO"})", R"({"args": {}})",
                                R"({"cmd": "db_count", "args": {"table": "users"}})",
                                R"({"cmd": "open_external"})"});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto replies = run.replies();
    ASSERT_EQ(replies.size(), 7u) << run.out;
    EXPECT_EQ(replies[0]["ok"], true);
    EXPECT_EQ(replies[0]["value"]["data_dir"], (app_dir / "Data").string());
    EXPECT_EQ(replies[0]["value"]["is_portable"], false);
    EXPECT_EQ(replies[1], json::parse(R"({"ok": true, "value": [{"t": "ab"}]})"));
    EXPECT_EQ(replies[2]["ok"], false);
    EXPECT_EQ(replies[3], json::parse(R"({"ok": false, "error": "Command GET_APP_INFO not found"})"));
    EXPECT_EQ(replies[4]["ok"], false);
    // A new database already holds one user; later tests use this count of 1 to see that the
    // program still serves.
    EXPECT_EQ(replies[5], json::parse(R"({"ok": true, "value": 1})"));
    EXPECT_EQ(replies[6]["ok"], false);
    EXPECT_NE(replies[6]["error"].get<std::string>().find("\"path\""), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(app_dir / "Data" / "zelvora.sqlite"));
    // SQLite removes the -wal file when the last connection to a database closes in good order.
    EXPECT_FALSE(fs::exists(app_dir / "Data" / "zelvora.sqlite-wal")) << "the connection is closed at the end";
}

TEST_F(IpcDriverTest, SetupFailureEndsWithStatus101) {
    // A regular file at the path of the data folder makes creating that folder fail for any user,
    // root included, which taking away write permission would not do.
    write_bytes(app_dir / "Data", "a file where the data folder belongs");
    const DriverRun run = run_driver(dir, kDriver, data_home, {R"({"cmd": "get_app_info"})"});
    EXPECT_EQ(run.status, 101);
    EXPECT_NE(run.err.find("Cannot create data dir: "), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << "no command is served";
}

TEST_F(IpcDriverTest, PortableFlagBesideTheProgram) {
    const fs::path program = dir / "portable" / "zelvora-ipc";
    fs::create_directories(program.parent_path());
    // The flag is looked for beside the running program, so the program gets a folder of its own
    // here; a flag next to kDriver would reach the runs of other tests. copy_file carries the
    // permission bits over, so the copy can be executed.
    fs::copy_file(kDriver, program);
    write_bytes(program.parent_path() / "portable.flag", "");
    const DriverRun run = run_driver(dir, program, data_home,
                               {R"({"cmd": "get_app_info"})", R"({"cmd": "open_help", "args": {"page": "07.html"}})"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto replies = run.replies();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0]["value"]["is_portable"], true);
    // With the flag present, data and backups both lie beside the program. data_home is still
    // passed but must stay unused, which the check on app_dir below confirms.
    EXPECT_EQ(replies[0]["value"]["data_dir"], (dir / "portable" / "Data").string());
    EXPECT_EQ(replies[0]["value"]["backup_dir"], (dir / "portable" / "Backups").string());
    EXPECT_TRUE(fs::is_regular_file(dir / "portable" / "Data" / "zelvora.sqlite"));
    EXPECT_FALSE(fs::exists(app_dir));

    // Help pages are looked up in the installed data folder, then beside the program.
    const std::string base = dir.path().string();
    // The message lists the paths in the order they were tried. The share folder is found one
    // level above the program's own: for portable/zelvora-ipc under base it is base/share/zelvora.
    EXPECT_EQ(replies[1]["error"], "ملف المساعدة غير موجود. تم البحث في: " + base +
                                       "/share/zelvora/resources/help/07.html | " + base +
                                       "/share/zelvora/help/07.html | " + base +
                                       "/portable/resources/help/07.html | " + base + "/portable/help/07.html");
}

TEST_F(IpcDriverTest, ExitAppAnswersCopiesAndEnds) {
    const DriverRun run = run_driver(dir, kDriver, data_home,
                               {R"({"cmd": "exit_app"})", R"({"cmd": "get_app_info"})"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "{\"ok\":true,\"value\":null}\n") << "nothing is served after the exit";
    // run_driver passes --no-startup-backup by default, so a copy made at the start cannot be
    // mistaken for the one counted here.
    EXPECT_EQ(backup_files(app_dir / "Backups", "1.2.0").size(), 1u);
}

TEST_F(IpcDriverTest, RestartNeverAnswersAndTheNewProcessServesOn) {
    // Both requests lie in the input file from the start. The old process must not swallow the
    // second line, and the new one must not read the first again, or it would restart without end.
    // run_driver waits only for the pid it started, so the new process has to keep that pid, or be
    // waited for by the old one, for its reply to be sure to be read.
    const DriverRun run = run_driver(dir, kDriver, data_home,
                                     {R"({"cmd": "restart_app"})", R"({"cmd": "db_count", "args": {"table": "users"}})"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "{\"ok\":true,\"value\":1}\n");
}

TEST_F(IpcDriverTest, EndingWithinTheDelayMakesNoStartupCopy) {
    // The empty list replaces the default --no-startup-backup, so a copy at the start is possible
    // in this run. The check below holds only while the run is shorter than the delay before that
    // copy.
    const DriverRun quick = run_driver(dir, kDriver, data_home, {R"({"cmd": "get_app_info"})"}, {});
    EXPECT_EQ(quick.status, 0);
    EXPECT_TRUE(backup_files(app_dir / "Backups").empty()) << "ending within 3 s makes no copy";
}


// A request whose `at` member nests `depth` arrays around a number.
std::string nested_request(const std::string& head, int depth, const std::string& tail) {
    // With head "a", depth 2 and tail "b" this gives "a[[1]]b".
    return head + std::string(static_cast<std::size_t>(depth), '[') + "1" +
           std::string(static_cast<std::size_t>(depth), ']') + tail;
}

TEST_F(IpcDriverTest, DeeplyNestedRequestsAreRefusedAndServingGoesOn) {
    constexpr int kDeep = 100000;
    // The depth is put in a select parameter, an execute parameter, a batch statement, an imported
    // record, a bare array and a line that is never closed. The last must get the nesting error
    // too, so the limit has to act while the line is being read, before its missing end is
    // noticed. Code that recurses once a level could run out of stack at this depth.
    const std::vector<std::string> deep = {
        nested_request(R"({"cmd": "db_select", "args": {"sql": "SELECT 1", "params": [)", kDeep, "]}}"),
        nested_request(R"({"cmd": "db_execute", "args": {"sql": "SELECT 1", "params": [)", kDeep, "]}}"),
        nested_request(R"({"cmd": "db_batch_execute", "args": {"statements": [["SELECT 1", [)", kDeep, "]]]}}"),
        nested_request(R"({"cmd": "db_import_all", "args": {"data": {"appName": "Zelvora", "data": {"customers": [{"notes": )",
                       kDeep, "}]}}}}"),
        nested_request("", kDeep, ""),
        // Unbalanced: never closed.
        R"({"cmd": "db_select", "args": )" + std::string(kDeep, '['),
    };
    std::vector<std::string> requests = deep;
    requests.push_back(R"({"cmd": "db_count", "args": {"table": "customers"}})");
    const DriverRun run = run_driver(dir, kDriver, data_home, requests);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto replies = run.replies();
    ASSERT_EQ(replies.size(), deep.size() + 1) << run.out.substr(0, 2000);
    for (std::size_t i = 0; i < deep.size(); ++i) {
        EXPECT_EQ(replies[i]["ok"], false) << "request " << i;
        EXPECT_NE(replies[i]["error"].get<std::string>().find("nesting deeper than 128 levels"), std::string::npos)
            << "request " << i << ": " << replies[i];
    }
    EXPECT_EQ(replies.back(), json::parse(R"({"ok": true, "value": 0})")) << "nothing was imported";
}

TEST_F(IpcDriverTest, PathArgumentsHoldingNulAreRefused) {
    // The file that would be written if the path were cut at its NUL, as C functions that take a
    // char pointer do.
    const fs::path out = dir / "out.txt";
    // Each case holds a command, its arguments and the key that the refusal must quote. The NUL
    // stands inside the path in three cases and at its very end in the two with backupPath, so a
    // trailing one counts as well.
    const struct {
        std::string cmd;
        json args;
        std::string key;
    } cases[] = {
        {"save_text_file", {{"path", out.string() + std::string(1, '\0') + ".evil"}, {"content", "x"}}, "path"},
        {"read_import_file", {{"path", std::string("/etc/hostname") + '\0' + ".csv"}}, "path"},
        {"verify_backup", {{"backupPath", (app_dir / "Backups" / "a.sqlite").string() + '\0'}}, "backupPath"},
        {"restore_backup", {{"backupPath", (app_dir / "Backups" / "a.sqlite").string() + '\0'}}, "backupPath"},
        {"compute_file_checksum", {{"filePath", (app_dir / "Data" / "zelvora.sqlite").string() + '\0' + "x"}},
         "filePath"},
    };
    std::vector<std::string> requests;
    for (const auto& c : cases) requests.push_back(request(c.cmd, c.args));
    const DriverRun run = run_driver(dir, kDriver, data_home, requests);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto replies = run.replies();
    ASSERT_EQ(replies.size(), std::size(cases));
    for (std::size_t i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i]["error"], "Invalid arguments for command " + cases[i].cmd + ": \"" + cases[i].key +
                                           "\" must not contain a NUL character")
            << replies[i];
    }
    EXPECT_FALSE(fs::exists(out)) << "nothing is written under the cut-off name";
}

TEST_F(IpcDriverTest, FilesThatNeverEndAreRefusedWithoutWaiting) {
    // The backup folder is where checksums may be taken; the pipe lies there too.
    const fs::path backups = app_dir / "Backups";
    fs::create_directories(backups);
    const fs::path pipe = backups / "pipe.sqlite";
    // Opening a named pipe for reading normally blocks until a writer comes, and none does here. A
    // program that simply opened it would hang, and run_driver with it in waitpid, so the file
    // type has to be found out some other way.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path huge = dir / "huge.csv";
    write_bytes(huge, "");
    // The two sizes lie on either side of the limit: 67108865 bytes must be refused, and 67108864
    // bytes, in largest, must be read. resize_file extends a file without writing data, so on file
    // systems with sparse files neither takes much room on disk.
    fs::resize_file(huge, 64ull * 1024 * 1024 + 1);
    const fs::path largest = dir / "largest.csv";
    write_bytes(largest, "");
    fs::resize_file(largest, 64ull * 1024 * 1024);

    // /dev/zero is the opposite of the pipe: it opens at once but its data never ends, so waiting
    // for the end of the file would not return.
    const DriverRun run = run_driver(
        dir, kDriver, data_home,
        {request("read_import_file", {{"path", pipe.string()}}), request("read_import_file", {{"path", "/dev/zero"}}),
         request("compute_file_checksum", {{"filePath", pipe.string()}}),
         request("read_import_file", {{"path", huge.string()}}),
         request("read_import_file", {{"path", largest.string()}})});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto replies = run.replies();
    ASSERT_EQ(replies.size(), 5u);
    EXPECT_EQ(replies[0]["error"], "تعذر قراءة الملف '" + pipe.string() + "': not a regular file");
    EXPECT_EQ(replies[1]["error"], "تعذر قراءة الملف '/dev/zero': not a regular file");
    EXPECT_EQ(replies[2]["error"], "Failed to open file " + pipe.string() + ": not a regular file");
    EXPECT_EQ(replies[3]["error"], "تعذر قراءة الملف '" + huge.string() +
                                       "': نص الملف أكبر من 64 ميغابايت حتى بعد ترك الصور جانباً — قسّمه إلى ملفات أصغر "
                                       "وحاول مجدداً");
    EXPECT_EQ(replies[4]["ok"], true) << "64 MB itself is still read";
}

TEST_F(IpcDriverTest, AReadThatRunsOutOfMemoryLeavesTheDatabaseUsable) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitiser reserves more address space than the limit allows";
#endif
    // About 2 GB of result text under a 1 GB address-space limit.
    const std::string huge_select =
        "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 1000) "
        "SELECT hex(zeroblob(1000000)) AS x FROM r";
    // prlimit sets the limit and then becomes the driver, so the test process itself is not
    // limited. The driver's path and flag stand in the extra arguments, as a list given here
    // replaces the default one. The select makes 1000 rows of 2000000 hex digits each, 2000000000
    // characters against 1000000000 bytes of address space.
    const DriverRun run = run_driver(dir, "/usr/bin/prlimit", data_home,
                                     {request("db_select", {{"sql", huge_select}, {"params", json::array()}}),
                                      request("db_count", {{"table", "users"}}),
                                      request("db_execute", {{"sql", "DELETE FROM auditLogs"}, {"params", json::array()}})},
                                     {"--as=1000000000", kDriver.string(), "--no-startup-backup"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto replies = run.replies();
    ASSERT_EQ(replies.size(), 3u) << run.out.substr(0, 500);
    EXPECT_EQ(replies[0]["ok"], false);
    // A read and then a write follow the failed select in the same process, so a statement or
    // transaction it left open, which could block them, would show here.
    EXPECT_EQ(replies[1], json::parse(R"({"ok": true, "value": 1})"));
    EXPECT_EQ(replies[2]["ok"], true) << replies[2];
}

TEST_F(IpcDriverTest, PartialCopiesOfEndedProcessesAreRemovedAtStart) {
    const pid_t ended = fork();
    // _exit ends the child without running exit handlers or flushing the stream buffers it copied
    // from the test process.
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    // Until it is waited for, the ended child is a zombie whose process id still exists, so a
    // check such as kill(pid, 0) would take it for running. This must come before the driver
    // starts.
    waitpid(ended, nullptr, 0);
    const std::string dead = std::to_string(ended);
    const std::string alive = std::to_string(getpid());

    const fs::path backups = app_dir / "Backups";
    const fs::path data = app_dir / "Data";
    // The number after "partial-" is the id of the writing process. The three names cover both
    // folders, a copy with the "auto_" prefix and a journal file left beside a copy.
    const std::vector<fs::path> abandoned = {
        backups / (".auto_Zelvora_2026-03-14_093005_v1.2.0.sqlite.partial-" + dead + "-0"),
        backups / (".Zelvora_2026-03-14_093005_v1.2.0.sqlite.partial-" + dead + "-3-journal"),
        data / (".backup_pre_import_20260314_093005.db.partial-" + dead + "-1"),
    };
    // None of these may be removed: a partial copy whose process, this test, is still running, a
    // hidden file of another kind, a finished backup, and a name with no number where the process
    // id belongs.
    const std::vector<fs::path> kept = {
        backups / (".Zelvora_2026-03-14_093006_v1.2.0.sqlite.partial-" + alive + "-0"),  // still being written
        backups / ".hidden-notes.txt",
        backups / "Zelvora_2026-03-14_093005_v1.2.0.sqlite",
        backups / ".x.partial-notapid-0",
    };
    for (const auto& file : abandoned) write_bytes(file, std::string(4096, 'p'));
    for (const auto& file : kept) write_bytes(file, "k");

    const DriverRun run = run_driver(dir, kDriver, data_home, {R"({"cmd": "list_backups"})"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& file : abandoned) EXPECT_FALSE(fs::exists(file)) << file;
    for (const auto& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
}

TEST_F(IpcDriverTest, StatementsThatWouldBreakOrLeaveTheDatabaseAreRefused) {
    const std::string elsewhere = (dir / "elsewhere.sqlite").string();
    const json none = json::array();
    const struct {
        std::string cmd;
        json args;
        std::string refusal;
    } refused[] = {
        {"db_execute", {{"sql", "PRAGMA writable_schema = ON"}, {"params", none}}, "PRAGMA writable_schema is not allowed"},
        {"db_execute", {{"sql", "UPDATE sqlite_master SET sql = 'x' WHERE name = 'customers'"}, {"params", none}},
         "may not be modified"},
        {"db_execute", {{"sql", "DELETE FROM sqlite_schema"}, {"params", none}}, "may not be modified"},
        {"db_execute", {{"sql", "ATTACH ? AS other"}, {"params", json::array({elsewhere})}}, "ATTACH is not allowed"},
        {"db_select", {{"sql", "ATTACH ? AS other"}, {"params", json::array({elsewhere})}}, "ATTACH is not allowed"},
        {"db_execute", {{"sql", "DETACH other"}, {"params", none}}, "DETACH is not allowed"},
        {"db_execute", {{"sql", "  /* copy */ vacuum INTO ?"}, {"params", json::array({elsewhere})}}, "VACUUM is not allowed"},
        {"db_select", {{"sql", "VACUUM"}, {"params", none}}, "VACUUM is not allowed"},
        {"db_execute", {{"sql", "PRAGMA journal_mode = DELETE"}, {"params", none}}, "PRAGMA journal_mode is not allowed with a value"},
        {"db_execute", {{"sql", "PRAGMA query_only = 1"}, {"params", none}}, "PRAGMA query_only is not allowed with a value"},
        {"db_execute", {{"sql", "PRAGMA foreign_keys = OFF"}, {"params", none}}, "PRAGMA foreign_keys is not allowed with a value"},
        {"db_select", {{"sql", "PRAGMA wal_checkpoint"}, {"params", none}}, "PRAGMA wal_checkpoint is not allowed"},
        {"db_batch_execute", {{"statements", json::array({json::array({"ATTACH ? AS other", json::array({elsewhere})})})}},
         "ATTACH is not allowed"},
    };
    std::vector<std::string> requests;
    for (const auto& c : refused) requests.push_back(request(c.cmd, c.args));
    // Questions still work.
    requests.push_back(request("db_select", {{"sql", "PRAGMA journal_mode"}, {"params", none}}));
    requests.push_back(request("db_select", {{"sql", "SELECT count(*) AS n FROM pragma_table_info('customers') "
                                                     "WHERE name = 'customerCode'"},
                                             {"params", none}}));
    requests.push_back(request("db_select", {{"sql", "PRAGMA table_info(users)"}, {"params", none}}));
    const DriverRun run = run_driver(dir, kDriver, data_home, requests);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto replies = run.replies();
    ASSERT_EQ(replies.size(), requests.size());
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        ASSERT_EQ(replies[i]["ok"], false) << refused[i].args;
        EXPECT_NE(replies[i]["error"].get<std::string>().find(refused[i].refusal), std::string::npos) << replies[i];
    }
    // The thirteen refusals fill replies 0 to 12, so the answers to the questions start at index
    // 13.
    const std::size_t asked = std::size(refused);
    // "wal" also shows that the earlier attempt to set the mode to DELETE changed nothing.
    EXPECT_EQ(replies[asked]["value"], json::parse(R"([{"journal_mode": "wal"}])")) << replies[asked];
    EXPECT_EQ(replies[asked + 1]["value"], json::parse(R"([{"n": 1}])"));
    EXPECT_EQ(replies[asked + 2]["ok"], true);
    EXPECT_FALSE(fs::exists(elsewhere)) << "nothing was written outside the data folder";

    // The file still opens, as it was.
    const DriverRun again = run_driver(dir, kDriver, data_home,
                                       {request("db_select", {{"sql", "PRAGMA journal_mode"}, {"params", none}}),
                                        request("db_count", {{"table", "customers"}})});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.replies()[0]["value"], json::parse(R"([{"journal_mode": "wal"}])"));
    EXPECT_EQ(again.replies()[1], json::parse(R"({"ok": true, "value": 0})"));
}

TEST_F(IpcDriverTest, ChangeCountsAreThoseOfTheStatementsRun) {
    const json none = json::array();
    const std::string insert =
        "INSERT INTO customers (id, customerCode, name, mobile, createdAt, updatedAt) VALUES (?, ?, 'n', '1', 't', 't')";
    // The counts expected below are 1 for the insert, 1 for the update of the only customer, 0 for
    // a text with nothing but a comment, 1 for the insert between savepoint and release, and 2 for
    // the update of both customers. sqlite3_changes() keeps its value over statements that change
    // no rows, so adding it up after each statement would give 1 for the comment and 2 + 2 + 2 = 6
    // for the last batch.
    const std::vector<std::pair<std::string, json>> cases = {
        {"db_execute", {{"sql", insert}, {"params", json::array({"c1", "C1"})}}},
        {"db_execute", {{"sql", "UPDATE customers SET name = 'm'"}, {"params", none}}},
        {"db_execute", {{"sql", "/* nothing */"}, {"params", none}}},
        {"db_batch_execute",
         {{"statements", json::array({json::array({"SAVEPOINT s", none}), json::array({insert, json::array({"c2", "C2"})}),
                                      json::array({"RELEASE s", none})})}}},
        {"db_batch_execute", {{"statements", json::array({json::array({"UPDATE customers SET name = 'z'", none}),
                                                          json::array({"SAVEPOINT t", none}),
                                                          json::array({"RELEASE t", none})})}}},
    };
    std::vector<std::string> requests;
    for (const auto& [cmd, args] : cases) requests.push_back(request(cmd, args));
    const DriverRun run = run_driver(dir, kDriver, data_home, requests);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<json> values;
    // A refused request has no value; its whole reply takes that place, so a mismatch below prints
    // the error text.
    for (const auto& reply : run.replies()) values.push_back(reply.contains("value") ? reply["value"] : reply);
    EXPECT_EQ(values, (std::vector<json>{1, 1, 0, 1, 2}));
}

TEST_F(IpcDriverTest, ImportedNumbersKeepAllTheirDigits) {
    // mobile is sent as a bare JSON number. 12345678901234567890 is above 9223372036854775807, the
    // largest integer SQLite can store, and a double keeps only about 17 digits, so the value
    // survives whole only if it is stored as text.
    const std::string import = R"({"cmd": "db_import_all", "args": {"data": {"appName": "Zelvora", "data": {"customers": [)"
                               R"({"id": "c1", "customerCode": "C1", "name": "n", "mobile": 12345678901234567890, )"
                               R"("createdAt": "t", "updatedAt": "t"}]}}}})";
    const DriverRun run = run_driver(
        dir, kDriver, data_home,
        {import, request("db_select", {{"sql", "SELECT mobile, typeof(mobile) AS kind FROM customers"},
                                       {"params", json::array()}})});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto replies = run.replies();
    ASSERT_EQ(replies.size(), 2u);
    ASSERT_EQ(replies[0]["ok"], true) << replies[0];
    EXPECT_EQ(replies[1]["value"], json::parse(R"([{"kind": "text", "mobile": "12345678901234567890"}])"));
}

}  // namespace
}  // namespace zelvora::app::testing
