// What the file commands refuse, through the real dispatcher and zelvora-ipc:
// saves over the database or into our folders, reads of the kernel's files,
// openings of anything but links and our own folders, and restores that would
// leave the database unusable.

#include <sys/stat.h>

#include "app_test_support.h"
#include "ipc_driver_support.h"
#include "backup/tests/backup_test_support.h"
#include "db/database.h"

namespace zelvora::app::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::RawConnection;

// Both tails follow the path exactly as the caller gave it, so a refused link is reported under
// its own name and not its target's.
const std::string kProtectedSuffix =
    ": هذا المكان مخصص لقاعدة بيانات زلفورا ونسخها الاحتياطية. اختر مجلداً آخر لحفظ الملف.";
// Worded differently from the tail above, so a test can tell which of the two rules turned a save
// down.
const std::string kNotRegularSuffix = ": هذا ليس ملفاً عادياً. اختر اسماً آخر للملف.";

class ProtectedFilesTest : public ::testing::Test {
protected:
    TempDir dir;
    // Built from `dir`, so it must stay declared below it. Members are destroyed in reverse order,
    // which also lets the state go before its folder object.
    std::unique_ptr<AppState> state = make_state(dir);
    TestAppHandle app;
    fs::path out = dir / "out";

    void SetUp() override { fs::create_directories(out); }

    Answer run(const std::string& name, const json& args) { return call(name, args, *state, app); }

    // The default content is for saves that should be refused; tests that read the file back pass
    // their own.
    Answer save(const fs::path& path, const std::string& content = R"({"appName":"Zelvora"})") {
        return run("save_text_file", {{"path", path.string()}, {"content", content}});
    }

    // Reads the folder from `state`, so it must not be called while `state` is empty.
    fs::path database_file() const { return state->data_dir / "zelvora.sqlite"; }

    // The database answers and still holds its first user, now and after a new start.
    void expect_database_sound() {
        // A database fresh from make_state holds one user, so a count of 1 means the rows are the
        // old ones.
        const Answer counted = run("db_count", {{"table", "users"}});
        ASSERT_TRUE(counted.ok) << counted.error();
        EXPECT_EQ(counted.value, 1);
        // An open connection could still answer after its file was replaced, so the file on disk
        // is checked too. The length 16 is spelled out because the header's closing NUL belongs to
        // it; without the length the string would stop at 15 characters.
        EXPECT_TRUE(read_file(database_file()).starts_with(std::string("SQLite format 3\0", 16)));
        // Dropped first on purpose: a plain assignment would build the second state while the
        // first still had the database open.
        state.reset();
        state = make_state(dir);
        EXPECT_EQ(run("db_count", {{"table", "users"}}).value, 1);
    }
};

// Tries the protected places by plain name, by a path with "..", through links and through a hard
// link. After the refusals it checks that nothing on disk has changed.
TEST_F(ProtectedFilesTest, SavesIntoOurFoldersOrOverTheDatabaseAreRefused) {
    const fs::path data = state->data_dir;
    const fs::path backups = state->backup_dir;
    // Gives the list below a real copy to aim at; without one, `at(0)` would throw.
    ASSERT_TRUE(run("create_backup", json::object()).ok);
    fs::create_directories(backups / ".trash");
    fs::create_symlink(database_file(), out / "looks-like-a-backup.json");
    fs::create_symlink(data, out / "data-folder");
    // A hard link has no target to resolve. Its path is an ordinary one in `out`, so comparing
    // paths cannot reveal it, only comparing the files themselves.
    fs::create_hard_link(database_file(), out / "second-name.json");
    fs::create_symlink(out / "looks-like-a-backup.json", out / "link-to-link.json");

    // Some targets exist and some do not. For `data-folder/new.json` there is no file to resolve,
    // so the answer has to come from the folder, which is a link into the data folder.
    const std::vector<fs::path> refused = {
        database_file(),
        data / "zelvora.sqlite-wal",
        data / "zelvora.sqlite-shm",
        data / "zelvora.sqlite-journal",
        data / "products-cache.json",
        data / "zelvora_backup_2026-03-05.json",
        data / ".." / "Data" / "zelvora.sqlite",
        backups / backup_files(backups).at(0),
        backups / "zelvora_backup_2026-03-05.json",
        backups / ".trash" / "x.json",
        out / "looks-like-a-backup.json",
        out / "link-to-link.json",
        out / "data-folder" / "zelvora.sqlite",
        out / "data-folder" / "new.json",
        out / "second-name.json",
    };
    const auto backups_before = backup_files(backups);
    for (const fs::path& target : refused) {
        const Answer saved = save(target);
        ASSERT_FALSE(saved.ok) << target;
        EXPECT_EQ(saved.error(), "لا يمكن الحفظ في " + target.string() + kProtectedSuffix) << target;
    }
    // The error text alone would not show that no file was created before the refusal.
    EXPECT_FALSE(fs::exists(data / "zelvora_backup_2026-03-05.json"));
    EXPECT_FALSE(fs::exists(backups / "zelvora_backup_2026-03-05.json"));
    // Writing a new file and renaming it over the path would have left a regular file here instead
    // of the link.
    EXPECT_TRUE(fs::is_symlink(out / "looks-like-a-backup.json"));
    EXPECT_EQ(backup_files(backups), backups_before);
    // Comes last because it replaces `state` with a new one.
    expect_database_sound();
}

TEST_F(ProtectedFilesTest, SavesOverPipesAndDevicesAreRefusedAndLeaveThemAsTheyWere) {
    // An ordinary open of a pipe for writing waits for a reader, and there is none here. The
    // refusal therefore has to come before the open, or the test would hang.
    ASSERT_EQ(::mkfifo((out / "pipe.json").c_str(), 0600), 0);
    fs::create_symlink(out / "pipe.json", out / "to-pipe.json");
    fs::create_symlink("/dev/null", out / "to-null.json");
    // `/dev/null` is wrapped in `fs::path` so that the braced list has a single element type,
    // which the loop needs.
    for (const fs::path& target : {out / "pipe.json", out / "to-pipe.json", fs::path("/dev/null"), out / "to-null.json"}) {
        const Answer saved = save(target);
        ASSERT_FALSE(saved.ok) << target;
        EXPECT_EQ(saved.error(), "لا يمكن الحفظ في " + target.string() + kNotRegularSuffix);
    }
    EXPECT_TRUE(fs::is_fifo(out / "pipe.json"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // Comparing the whole folder also catches a temporary file left by a refused save.
    EXPECT_EQ(testing_support::folder_names(out), (std::vector<std::string>{"pipe.json", "to-null.json", "to-pipe.json"}))
        << "nothing else was left behind";
}

// The counterpart of the refusals: a name like a backup's is fine outside our folders, and a link
// is fine when it leads to an ordinary file. The save then changes the link's target and keeps the
// link.
TEST_F(ProtectedFilesTest, SavesElsewhereStillWork) {
    write_bytes(dir / "elsewhere" / "real.json", "old");
    fs::create_symlink(dir / "elsewhere" / "real.json", out / "link.json");
    for (const fs::path& target : {out / "zelvora_backup_2026-03-05.json", out / "link.json"}) {
        const Answer saved = save(target, "new");
        ASSERT_TRUE(saved.ok) << target << ": " << saved.error();
    }
    EXPECT_EQ(read_file(out / "zelvora_backup_2026-03-05.json"), "new");
    EXPECT_EQ(read_file(dir / "elsewhere" / "real.json"), "new");
    EXPECT_TRUE(fs::is_symlink(out / "link.json"));
}

// ---- open_external ---------------------------------------------------------------

TEST_F(ProtectedFilesTest, OnlyLinksAndOurOwnFoldersAreOpened) {
    const fs::path data = state->data_dir;
    const fs::path backups = state->backup_dir;
    // The copy and the products cache are made by the real commands, so the allowed list names
    // files that exist.
    ASSERT_TRUE(run("create_backup", json::object()).ok);
    const fs::path copy = backups / backup_files(backups).at(0);
    ASSERT_TRUE(run("save_products_cache", {{"json", "[]"}}).ok);
    write_bytes(backups / "run.sh", "#!/bin/sh\n");
    fs::permissions(backups / "run.sh", fs::perms::owner_all);
    // Has a database's ending but a script's content and the execute permission, so the ending
    // alone must not be enough to open it.
    write_bytes(backups / "runs.sqlite", "#!/bin/sh\n");
    fs::permissions(backups / "runs.sqlite", fs::perms::owner_all);
    write_bytes(backups / "launcher.desktop", "[Desktop Entry]\nExec=sh -c id\n");
    // The same ending in capitals, so a check that minds upper and lower case would treat the two
    // differently.
    write_bytes(backups / "LAUNCHER.DESKTOP", "[Desktop Entry]\nExec=sh -c id\n");
    write_bytes(backups / "setup.exe", "MZ");
    // Lies in the backup folder but leads out of it. Both the link and a program reached through
    // it are tried below.
    fs::create_symlink("/usr/bin", backups / "programs");
    fs::create_symlink("/etc/passwd", backups / "passwd.json");
    fs::create_directories(dir / "elsewhere");
    write_bytes(dir / "elsewhere" / "copy.sqlite", "x");

    // Includes a scheme in capitals and a folder with a trailing slash, which must both be
    // accepted.
    const std::vector<std::string> allowed = {
        "https://wa.me/963999999999?text=%D9%85",
        "http://example.org/",
        "HTTPS://norvixlabs.com/zelvora/",
        "mailto:support@example.org?subject=x",
        "tel:+963999999999",
        "whatsapp://send?phone=963999999999",
        data.string(),
        backups.string(),
        backups.string() + "/",
        copy.string(),
        (data / "products-cache.json").string(),
    };
    const std::vector<std::string> refused = {
        "",
        "javascript:alert(1)",
        "JavaScript:alert(document.cookie)",
        "data:text/html,<script>alert(1)</script>",
        "file:///etc/passwd",
        "file://" + copy.string(),
        "ftp://example.org/",
        "smb://host/share",
        "https:evil",
        "https:///etc/passwd",
        "https://example.org/\nX-Injected: 1",
        "/etc/passwd",
        "/usr/bin/env",
        "/",
        (dir / "elsewhere").string(),
        (dir / "elsewhere" / "copy.sqlite").string(),
        (data / ".." / ".." / "..").string(),
        (backups / "run.sh").string(),
        (backups / "runs.sqlite").string(),
        (backups / "launcher.desktop").string(),
        (backups / "LAUNCHER.DESKTOP").string(),
        (backups / "setup.exe").string(),
        (backups / "programs").string(),
        (backups / "programs" / "env").string(),
        (backups / "passwd.json").string(),
        (backups / "missing.sqlite").string(),
        "Data",
    };
    // The refused targets go first, while `app.opened` is still empty, so a single check
    // afterwards covers them all.
    for (const std::string& target : refused) {
        const Answer opened = run("open_external", {{"path", target}});
        ASSERT_FALSE(opened.ok) << target;
        EXPECT_EQ(opened.error(),
                  "فشل الفتح الخارجي: لا يُفتح من هنا إلا رابط ويب أو بريد أو هاتف أو واتساب، أو مجلد البيانات أو "
                  "مجلد النسخ الاحتياطية وملفاتهما")
            << target;
    }
    // The message is built only when the check fails, so `front()` is not called on an empty list.
    EXPECT_TRUE(app.opened.empty()) << app.opened.front();
    for (const std::string& target : allowed) {
        const Answer opened = run("open_external", {{"path", target}});
        EXPECT_TRUE(opened.ok) << target << ": " << opened.error();
    }
    // Order and text must both match: the link in capitals is handed on in capitals, and the slash
    // after the backup folder stays.
    EXPECT_EQ(app.opened, allowed);
}

// ---- read_import_file ------------------------------------------------------------

TEST_F(ProtectedFilesTest, KernelFilesAreNotReadAsContacts) {
    // Gives a kernel file the name and ending of a contacts file, so the decision has to rest on
    // where the link leads.
    fs::create_symlink("/proc/self/environ", out / "contacts.vcf");
    std::vector<std::string> refused = {"/proc/self/environ", "/proc/self/cmdline", "/proc/version",
                                        (out / "contacts.vcf").string(), "/proc/self/../self/maps"};
    // Present only on some kernels, so it is added only where it exists.
    if (fs::is_regular_file("/sys/kernel/mm/transparent_hugepage/enabled")) {
        refused.push_back("/sys/kernel/mm/transparent_hugepage/enabled");
    }
    std::vector<std::string> requests;
    for (const std::string& path : refused) requests.push_back(request("read_import_file", {{"path", path}}));
    ::setenv("ZELVORA_TEST_MARKER", "secret-value", 1);
    // The driver inherits the marker set just above. Had it returned its own `/proc/self/environ`,
    // the value would show up in its output, which is searched as a whole below.
    const DriverRun run = run_driver(dir, kDriver, (dir / "xdg").string(), requests);
    ::unsetenv("ZELVORA_TEST_MARKER");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("secret-value"), std::string::npos);
    const auto replies = run.replies();
    // Must hold before the loop, which pairs reply i with path i.
    ASSERT_EQ(replies.size(), refused.size());
    for (std::size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(replies[i]["error"],
                  "تعذر قراءة الملف '" + refused[i] + "': هذا ملف من ملفات النظام وليس ملف جهات اتصال")
            << replies[i];
    }
}

// ---- verify_backup and restore_backup --------------------------------------------

TEST_F(ProtectedFilesTest, EmptyAndOneByteCopiesAreNotValid) {
    // SQLite opens an empty file as a new, empty database and finds no error in it, so the empty
    // case needs a refusal of its own. It must read the same as the one for a file that is no
    // database.
    for (const std::string& content : {std::string(), std::string("x")}) {
        write_bytes(state->backup_dir / "tiny.sqlite", content);
        const Answer verified = run("verify_backup", {{"backupPath", (state->backup_dir / "tiny.sqlite").string()}});
        ASSERT_FALSE(verified.ok) << content.size() << " bytes: " << verified.value;
        EXPECT_EQ(verified.error(), "PRAGMA integrity_check failed: file is not a database");
    }
}

// Works through driver runs over one data folder, so what one `drive` call stores is there for the
// next.
class RestoreThroughIpcTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string data_home = (dir / "xdg").string();
    // Spelled out because this fixture has no AppState to ask; it must match the folder the driver
    // uses.
    fs::path backups = dir / "xdg" / "com.norvixlabs.zelvora" / "Backups";

    std::vector<json> drive(const std::vector<std::string>& requests) {
        const DriverRun run = run_driver(dir, kDriver, data_home, requests);
        // An ASSERT would not compile in a function that returns a value, so callers check the
        // number of replies themselves.
        EXPECT_EQ(run.status, 0) << run.err;
        return run.replies();
    }

    // `?1` fills both the id and the customer code, so two parameters are enough and different ids
    // also give different codes.
    static std::string insert_customer(const std::string& id, const std::string& name) {
        return request("db_execute", {{"sql", "INSERT INTO customers (id, customerCode, name, mobile, createdAt, "
                                                  "updatedAt) VALUES (?1, ?1, ?2, '+963', '2026-01-01', '2026-01-01')"},
                                          {"params", {id, name}}});
    }
    static std::string customer_names() {
        return request("db_select", {{"sql", "SELECT name FROM customers ORDER BY id"}, {"params", json::array()}});
    }
};

TEST_F(RestoreThroughIpcTest, RefusedCopiesLeaveTheDataAndTheConnectionWorking) {
    ASSERT_EQ(drive({insert_customer("c1", "سامر"), request("create_backup", json::object())}).size(), 2u);
    const fs::path sound = backups / backup_files(backups).at(0);

    const fs::path utf16 = backups / "utf16.sqlite";
    {
        RawConnection raw(utf16);
        // SQLite fixes the encoding when the database is created, so this must run before the
        // schema is prepared.
        raw.exec("PRAGMA encoding = 'UTF-16le';");
        // Using the program's own schema leaves the encoding as the reason for the refusal.
        ASSERT_TRUE(db::prepare_schema(raw.handle).ok());
        // A name of its own, so that a restore that went through would show in the customer list.
        raw.exec("INSERT INTO customers (id, customerCode, name, mobile, createdAt, updatedAt) "
                 "VALUES ('u1', 'U1', 'from the copy', '+963', '2026-01-01', '2026-01-01');");
    }
    // Every customer name shorter than 1000 characters would be refused afterwards.
    const fs::path checked = backups / "checked.sqlite";
    fs::copy_file(sound, checked);
    {
        RawConnection raw(checked);
        std::string sql =
            testing_support::column_texts(raw.handle, "SELECT sql FROM sqlite_master WHERE name = 'customers'").at(0);
        const std::string plain = "name TEXT NOT NULL,";
        // If the column's text is no longer found, `replace` throws, so the test stops instead of
        // going on with an unaltered table.
        sql.replace(sql.find(plain), plain.size(), "name TEXT NOT NULL CHECK(length(name) > 1000),");
        // The old table is renamed first because the edited statement creates `customers` again.
        raw.exec("ALTER TABLE customers RENAME TO old_customers; " + sql + "; DROP TABLE old_customers;");
    }

    // All four requests share one run, so the select and the insert use the connection that has
    // just been through both refusals.
    const auto replies = drive({
        request("restore_backup", {{"backupPath", utf16.string()}}),
        request("restore_backup", {{"backupPath", checked.string()}}),
        customer_names(),
        insert_customer("c2", "later"),
    });
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[0]["error"],
              "Backup file cannot be restored: its text encoding is UTF-16le, the database's is UTF-8");
    EXPECT_EQ(replies[1]["error"],
              "Backup file is not a Zelvora database: table 'customers' is defined differently from the program's own");
    EXPECT_EQ(replies[2]["value"], json::parse(R"([{"name": "سامر"}])"));
    // The name "later" has 5 characters, so the copy's rule of more than 1000 would have refused
    // this row.
    EXPECT_EQ(replies[3], json::parse(R"({"ok": true, "value": 1})"));
    EXPECT_EQ(backup_files(backups, "restore").size(), 0u) << "refused before the safety copy";

    // A new start sees the same data.
    EXPECT_EQ(drive({customer_names()}).at(0)["value"], json::parse(R"([{"name": "سامر"}, {"name": "later"}])"));
}

}  // namespace
}  // namespace zelvora::app::testing
