// The command contract as the page sees it: names, argument rules, and that
// a refused request never reaches the command's body.

#include <algorithm>
#include <set>

#include "app/app_info.h"
#include "app/dispatcher.h"
#include "db/database.h"
#include "db/device_code.h"
#include "app_test_support.h"

namespace zelvora::app::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each test gets its own folder, set-up and recording handle, so rows, copies and calls left by
// one test do not reach the next. The order of the members matters: make_state needs dir to be
// constructed, and destruction in reverse order frees the state before dir.
class DispatcherTest : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<AppState> state = make_state(dir);
    TestAppHandle app;

    Answer run(const std::string& name, const json& args) { return call(name, args, *state, app); }
};

// ---- argument refusals -------------------------------------------------

struct Refusal {
    std::string command;
    json args;
    std::string key;  // the key the refusal must name
};

// GoogleTest finds this function by argument-dependent lookup and prints the parameter with it, so
// a failing case shows its command and arguments.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.command << " " << r.args.dump(); }

// Refused requests never reach a body, so one set-up serves the whole table.
class SharedStateTest : public ::testing::Test {
protected:
    // Runs once for each suite built on this fixture, not once for each test. The suites derived
    // from it therefore each get a fresh folder and state.
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        // The raw pointer takes over ownership from the unique_ptr; TearDownTestSuite must delete
        // it.
        state_ = make_state(*dir_).release();
    }
    static void TearDownTestSuite() {
        // The state goes first, because its files lie in the folder that dir_ stands for.
        delete state_;
        delete dir_;
    }
    Answer run(const std::string& name, const json& args) { return call(name, args, *state_, app); }

    // Static, since the suite-level functions run without a fixture object. The handle below is an
    // ordinary member, so every test starts with empty records.
    static TempDir* dir_;
    static AppState* state_;
    TestAppHandle app;
};
TempDir* SharedStateTest::dir_ = nullptr;
AppState* SharedStateTest::state_ = nullptr;

// The base already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ArgumentRefusalTest : public SharedStateTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ArgumentRefusalTest, RefusedWithTextNamingCommandAndKey) {
    const Refusal& c = GetParam();
    const Answer answer = run(c.command, c.args);
    // Answered, not NotHandled: the name is known, and the refusal is itself the one reply.
    ASSERT_EQ(answer.dispatch, Dispatch::Answered);
    EXPECT_EQ(answer.replies, 1);
    EXPECT_FALSE(answer.ok);
    const std::string text = answer.error();
    EXPECT_NE(text.find(c.command), std::string::npos) << text;
    // The quotes around the key make sure it is named as a whole and not merely found inside a
    // longer word.
    EXPECT_NE(text.find("\"" + c.key + "\""), std::string::npos) << text;
    // These two records reveal a body that reached the handle, such as open_external. For commands
    // that work without the handle they stay empty in any case, so RefusedSaveWritesNothing and
    // the tests after it look at files and rows.
    EXPECT_TRUE(app.opened.empty()) << "the body ran";
    EXPECT_TRUE(app.exit_codes.empty()) << "the body ran";
}

// Null, integer, fraction, boolean, object and array: every kind of JSON value except a string.
const json kBadTypes[] = {nullptr, 1, 2.5, true, json::object(), json::array()};

// Builds the table that ArgumentRefusalTest runs through. Each entry has one key that must be
// blamed, so the entries also fix the order in which arguments are checked.
std::vector<Refusal> refusal_cases() {
    std::vector<Refusal> cases;
    // Each text argument: absent, and every JSON type that is not a string.
    const std::vector<std::pair<std::string, std::vector<std::string>>> text_args = {
        {"db_count", {"table"}},
        {"verify_backup", {"backupPath"}},
        {"restore_backup", {"backupPath"}},
        {"compute_file_checksum", {"filePath"}},
        {"reset_owner_pin", {"code"}},
        {"open_external", {"path"}},
        {"open_help", {"page"}},
        {"save_text_file", {"path", "content"}},
        {"read_import_file", {"path"}},
        {"save_products_cache", {"json"}},
    };
    // Eleven keys, each once absent and once with each of the six bad types, give 77 cases.
    for (const auto& [command, keys] : text_args) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            json valid = json::object();
            // Fills in the keys before the tested one, so the check gets past them. For
            // save_text_file, i = 0 sends an empty object and expects "path"; i = 1 sends path "x"
            // and expects "content".
            for (std::size_t j = 0; j < i; ++j) valid[keys[j]] = "x";
            cases.push_back({command, valid, keys[i]});
            for (const json& bad : kBadTypes) {
                // A fresh copy for each bad type, so nothing carries over from the case before.
                json args = valid;
                args[keys[i]] = bad;
                cases.push_back({command, args, keys[i]});
            }
        }
    }
    for (const std::string command : {"db_select", "db_execute"}) {
        cases.push_back({command, json::object(), "sql"});
        cases.push_back({command, {{"sql", 1}, {"params", json::array()}}, "sql"});
        cases.push_back({command, {{"sql", nullptr}, {"params", json::array()}}, "sql"});
        // The first bad argument stops the check: "params" is never looked at.
        cases.push_back({command, {{"params", 5}}, "sql"});
        cases.push_back({command, {{"sql", "SELECT 1"}}, "params"});
        // The string "[]" is refused too: text that spells an array is not an array.
        for (const json& bad : {json(nullptr), json(1), json("[]"), json::object()}) {
            cases.push_back({command, {{"sql", "SELECT 1"}, {"params", bad}}, "params"});
        }
    }
    // The accepted shape is an array of pairs, each a string followed by an array. These entries
    // break it one way at a time: wrong outer type, object as entry, too few or too many elements,
    // wrong type for either element. In the last one a correct first entry does not make up for a
    // bad second.
    const json bad_statements[] = {
        nullptr,
        json::object(),
        "[]",
        json::array({json::object({{"sql", "SELECT 1"}, {"params", json::array()}})}),
        json::array({json::array({"DELETE FROM tasks"})}),
        json::array({json::array({"DELETE FROM tasks", json::array(), 1})}),
        json::array({json::array({1, json::array()})}),
        json::array({json::array({"DELETE FROM tasks", json::object()})}),
        json::array({json::array({"DELETE FROM tasks", nullptr})}),
        json::array({json::array({"DELETE FROM tasks", json::array()}), "DELETE FROM tasks"}),
    };
    cases.push_back({"db_batch_execute", json::object(), "statements"});
    for (const json& bad : bad_statements) cases.push_back({"db_batch_execute", {{"statements", bad}}, "statements"});
    // Only absence is tested for "data", because a null value passes this check, as
    // NullDocumentReachesTheImport shows.
    cases.push_back({"db_import_all", json::object(), "data"});
    // The count must be a JSON integer and not negative. 5.0 is refused although its value is
    // whole, since the parser keeps it as a floating-point number.
    for (const json& bad : {json(-1), json(2.5), json(5.0), json("5"), json(true), json::array(), json::object(),
                            json(-9223372036854775807LL)}) {
        cases.push_back({"create_auto_backup", {{"maxBackups", bad}}, "maxBackups"});
    }
    // Keys are camelCase exactly as the page writes them.
    cases.push_back({"verify_backup", {{"backup_path", "x"}}, "backupPath"});
    // Differs from the right key in the case of one letter, which is enough to count as absent.
    cases.push_back({"compute_file_checksum", {{"filepath", "x"}}, "filePath"});
    // An argument object that is not an object has no keys.
    cases.push_back({"db_count", nullptr, "table"});
    // The page name is present, but as an array element without a key, so "page" is reported
    // missing.
    cases.push_back({"open_help", json::array({"index.html"}), "page"});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, ArgumentRefusalTest, ::testing::ValuesIn(refusal_cases()));

// The path is valid in both requests; content is first absent, then a number. That no file exists
// afterwards shows that every argument is checked before the target is created.
TEST_F(DispatcherTest, RefusedSaveWritesNothing) {
    const fs::path target = dir / "kept.json";
    EXPECT_FALSE(run("save_text_file", {{"path", target.string()}}).ok);
    EXPECT_FALSE(run("save_text_file", {{"path", target.string()}, {"content", 7}}).ok);
    EXPECT_FALSE(fs::exists(target));
}

// With the default empty part, backup_files lists every .sqlite file in the folder, so a copy
// under any such name would be noticed.
TEST_F(DispatcherTest, RefusedBackupCountMakesNoCopy) {
    for (const json& bad : {json(-1), json(2.5), json(5.0)}) {
        EXPECT_FALSE(run("create_auto_backup", {{"maxBackups", bad}}).ok);
    }
    EXPECT_TRUE(backup_files(state->backup_dir).empty());
}

// The first statement is well formed and would insert a row; the second has three elements. The
// select afterwards must find no "probe" row, so one malformed entry keeps the whole batch from
// taking effect.
TEST_F(DispatcherTest, MalformedBatchRunsNoStatement) {
    const json statements = json::array(
        {json::array({"INSERT INTO application_settings (key, value, updated_at) VALUES ('probe', '1', 'now')",
                      json::array()}),
         json::array({"DELETE FROM tasks", json::array(), "extra"})});
    EXPECT_FALSE(run("db_batch_execute", {{"statements", statements}}).ok);
    const Answer rows = run("db_select", {{"sql", "SELECT key FROM application_settings WHERE key = 'probe'"},
                                          {"params", json::array()}});
    ASSERT_TRUE(rows.ok) << rows.error();
    // An empty array, not null, is what a select without matching rows answers.
    EXPECT_EQ(rows.value, json::array());
}

// ---- accepted shapes -----------------------------------------------------

TEST_F(DispatcherTest, BackupCountMayBeAbsentNullZeroOrLarge) {
    int round = 0;
    // Absent, null and zero are all accepted. The last number is 2^64 - 1, the largest an unsigned
    // 64-bit integer holds; reading it as a signed integer would turn it into -1, which the
    // refusal table rejects.
    for (const json& args : {json::object(), json{{"maxBackups", nullptr}}, json{{"maxBackups", 0}},
                             json::parse(R"({"maxBackups": 18446744073709551615})")}) {
        // Copies are named by the second; each round gets a folder of its own.
        state->backup_dir = dir / ("backups-" + std::to_string(round++));
        const Answer answer = run("create_auto_backup", args);
        ASSERT_TRUE(answer.ok) << args.dump() << ": " << answer.error();
        EXPECT_TRUE(answer.value.is_string());
    }
}

// The error text is the import's own and does not name a bad argument, which shows that null
// passed the argument check and was turned down by the body.
TEST_F(DispatcherTest, NullDocumentReachesTheImport) {
    const Answer answer = run("db_import_all", {{"data", nullptr}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error(), "Missing appName in import data");
}

// An empty batch succeeds with the count 0, and a key the command does not know is ignored.
// get_app_info takes no arguments, so even null in place of an object is accepted.
TEST_F(DispatcherTest, EmptyBatchAndExtraKeysAreAccepted) {
    const Answer batch = run("db_batch_execute", {{"statements", json::array()}, {"unused", 1}});
    ASSERT_TRUE(batch.ok) << batch.error();
    EXPECT_EQ(batch.value, 0);
    const Answer info = run("get_app_info", nullptr);
    EXPECT_TRUE(info.ok);
}

TEST_F(DispatcherTest, SqlCommandsReachTheDatabase) {
    const Answer select = run("db_select", {{"sql", "SELECT 1 as test"}, {"params", json::array()}});
    ASSERT_TRUE(select.ok) << select.error();
    EXPECT_EQ(select.value, json::parse(R"([{"test":1}])"));
    const Answer count = run("db_count", {{"table", "currencies"}});
    ASSERT_TRUE(count.ok) << count.error();
    // A freshly set-up database already contains two currencies.
    EXPECT_EQ(count.value, 2);
    // Table names are compared with case: "Customers" is unknown and is repeated in the message as
    // given.
    EXPECT_EQ(run("db_count", {{"table", "Customers"}}).error(), "Unknown table: Customers");
}

// ---- names ---------------------------------------------------------------

TEST_F(DispatcherTest, ContractHasTheTwentyFourCommands) {
    // The checks work together: 24 names, 24 of them distinct, and each of the 24 listed here
    // present. That leaves no room for an additional, missing or doubled command, so adding one
    // means changing both the counts and the list.
    const auto names = command_names();
    const std::set<std::string_view> unique(names.begin(), names.end());
    EXPECT_EQ(names.size(), 24u);
    EXPECT_EQ(unique.size(), 24u);
    for (const char* name :
         {"db_select", "db_execute", "db_batch_execute", "db_count", "db_export_all", "db_import_all",
          "load_demo_scenario", "create_backup", "create_auto_backup", "list_backups", "verify_backup",
          "restore_backup", "compute_file_checksum", "reset_owner_pin", "get_app_info", "exit_app", "restart_app",
          "open_external", "open_help", "save_text_file", "read_import_file", "save_products_cache",
          "load_products_cache", "get_device_code"}) {
        EXPECT_TRUE(unique.count(name)) << name;
    }
}

class UnknownNameTest : public SharedStateTest, public ::testing::WithParamInterface<std::string> {};

// An unknown name gets no reply at all, not even an error. The caller has to tell from the
// NotHandled result that no answer will come.
TEST_P(UnknownNameTest, NotHandledAndNotAnswered) {
    const Answer answer = run(GetParam(), json::object());
    EXPECT_EQ(answer.dispatch, Dispatch::NotHandled);
    EXPECT_EQ(answer.replies, 0);
}

// Near misses in case, separators, surrounding spaces and length show that names must match
// exactly. The explicit length 9 keeps the zero byte after "exit_app"; without it the string would
// end at eight characters and be a valid command.
INSTANTIATE_TEST_SUITE_P(Names, UnknownNameTest,
                         ::testing::Values("", "unknown", "DB_SELECT", "Db_select", "GET_APP_INFO", "getAppInfo",
                                           "get-app-info", "db_select ", " db_select", "db_selectx", "db_selec",
                                           "get_app_info\n", std::string("exit_app\0", 9), "EXIT_APP",
                                           "Restart_App", "dialog:save"));

// Checks how often each command answers, not whether it succeeds: some arguments, such as the
// backup "none.sqlite", may well lead to an error reply.
TEST_F(DispatcherTest, EveryKnownCommandAnswersOnceExceptRestart) {
    const fs::path note = dir / "note.txt";
    write_bytes(note, "hello");
    // Commands missing from this map are sent an empty object, so a new command that needs
    // arguments should get an entry here to reach its body.
    const std::map<std::string, json> args = {
        {"db_select", {{"sql", "SELECT 1"}, {"params", json::array()}}},
        {"db_execute", {{"sql", "DELETE FROM tasks"}, {"params", json::array()}}},
        {"db_batch_execute", {{"statements", json::array()}}},
        {"db_count", {{"table", "tasks"}}},
        {"db_import_all", {{"data", json::object()}}},
        {"create_auto_backup", json::object()},
        {"verify_backup", {{"backupPath", "none.sqlite"}}},
        {"restore_backup", {{"backupPath", "none.sqlite"}}},
        {"compute_file_checksum", {{"filePath", note.string()}}},
        {"reset_owner_pin", {{"code", "a.b"}}},
        {"open_external", {{"path", "https://example.org/"}}},
        {"open_help", {{"page", "index.html"}}},
        {"save_text_file", {{"path", (dir / "out.txt").string()}, {"content", "x"}}},
        {"read_import_file", {{"path", note.string()}}},
        {"save_products_cache", {{"json", "[]"}}},
    };
    // The commands run one after another on the same state, in the order command_names gives, so
    // each must still answer after what the earlier ones did.
    for (const std::string_view name : command_names()) {
        const auto found = args.find(std::string(name));
        const Answer answer = run(std::string(name), found == args.end() ? json::object() : found->second);
        // Restart is the exception: the handle is asked once and no reply is sent.
        if (name == "restart_app") {
            EXPECT_EQ(answer.dispatch, Dispatch::NoAnswer);
            EXPECT_EQ(answer.replies, 0);
            EXPECT_EQ(app.restarts, 1);
        } else {
            EXPECT_EQ(answer.dispatch, Dispatch::Answered) << name;
            EXPECT_EQ(answer.replies, 1) << name;
        }
    }
}

// ---- answers of the shell commands ----------------------------------------

TEST_F(DispatcherTest, AppInfoKeysInByteOrderWithNativeVersion) {
    // Goes to the dispatcher directly, because call() parses into nlohmann::json, which sorts
    // object keys and would hide the real order. The raw text is kept and read with ordered_json.
    std::string text;
    dispatch_command("get_app_info", json::object(), *state, app, [&](Reply reply) {
        // A failed ASSERT leaves only this lambda; text then stays empty and the parse below
        // throws.
        ASSERT_TRUE(reply.ok);
        text = reply.json;
    });
    const auto info = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& item : info.items()) keys.push_back(item.key());
    // Byte order puts a name before any longer one that starts with it, so "name" comes before
    // "nameArabic".
    EXPECT_EQ(keys, (std::vector<std::string>{"backup_dir", "data_dir", "db_path", "identifier", "is_portable",
                                              "name", "nameArabic", "tagline", "version"}));
    EXPECT_EQ(info["version"], "1.2.0");
    EXPECT_EQ(info["identifier"], "com.norvixlabs.zelvora");
    EXPECT_EQ(info["name"], "Zelvora");
    EXPECT_EQ(info["nameArabic"], "زلفورا");
    EXPECT_EQ(info["tagline"], "إدارة خدمات العملاء والاشتراكات");
    // make_state passes no first location, only the per-user folder, so the state is not portable
    // and the paths below lie under "user".
    EXPECT_EQ(info["is_portable"], false);
    EXPECT_EQ(info["data_dir"], (dir / "user" / "Data").string());
    EXPECT_EQ(info["backup_dir"], (dir / "user" / "Backups").string());
    EXPECT_EQ(info["db_path"], (dir / "user" / "Data" / "zelvora.sqlite").string());
}

TEST_F(DispatcherTest, AppInfoPathsThatAreNotUtf8AreShownWithReplacement) {
    // The byte E9 alone is not valid UTF-8, and JSON text must be. Each such byte becomes U+FFFD,
    // the bytes EF BF BD, also in db_path, which is built from the data folder.
    const json info = app_info_json(fs::path("/tmp/caf\xE9"), fs::path("/tmp/b"), true);
    EXPECT_EQ(info["data_dir"], "/tmp/caf\xEF\xBF\xBD");
    EXPECT_EQ(info["db_path"], "/tmp/caf\xEF\xBF\xBD/zelvora.sqlite");
    EXPECT_EQ(info["is_portable"], true);
}

TEST_F(DispatcherTest, DeviceCodeIsTheMachineIdentifier) {
    // The expected value is read from the machine running the test, which may have no usable
    // identifier. In that case the command must report the same error.
    const auto expected = db::machine_device_code();
    const Answer answer = run("get_device_code", json::object());
    if (!expected) {
        EXPECT_EQ(answer.error(), expected.error());
        return;
    }
    ASSERT_TRUE(answer.ok) << answer.error();
    EXPECT_EQ(answer.value, (json{{"device_code", expected.value()}}));
}

// The recording handle returns from exit, so the test can look at what was left behind: one exit
// with code 0 and one backup whose name contains the version.
TEST_F(DispatcherTest, ExitTakesACopyThenExitsWithZero) {
    const Answer answer = run("exit_app", json::object());
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, nullptr);
    EXPECT_EQ(app.exit_codes, std::vector<int>{0});
    EXPECT_EQ(backup_files(state->backup_dir, "1.2.0").size(), 1u);
}

TEST_F(DispatcherTest, OpenExternalReportsALaunchFailure) {
    EXPECT_TRUE(run("open_external", {{"path", "tel:+963"}}).ok);
    app.open_error = "no handler for this kind of link";
    const Answer failed = run("open_external", {{"path", "mailto:a@b.c"}});
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error(), "فشل الفتح الخارجي: no handler for this kind of link");
    // The handle records a target before it reports failure, so both links are listed, in order
    // and unchanged.
    EXPECT_EQ(app.opened, (std::vector<std::string>{"tel:+963", "mailto:a@b.c"}));
}

TEST_F(DispatcherTest, ProductsCacheAbsentThenSaved) {
    const Answer absent = run("load_products_cache", json::object());
    ASSERT_TRUE(absent.ok) << absent.error();
    // A cache that was not saved yet is a success with null, not an error, so the two cases can be
    // told apart.
    EXPECT_EQ(absent.value, nullptr);

    const std::string cache = R"({"products":[{"name":"منتج"}]})";
    ASSERT_TRUE(run("save_products_cache", {{"json", cache}}).ok);
    // The file holds the given text byte for byte, without reformatting.
    EXPECT_EQ(read_file(state->data_dir / "products-cache.json"), cache);
    const Answer present = run("load_products_cache", json::object());
    ASSERT_TRUE(present.ok);
    EXPECT_EQ(present.value, cache);  // the text itself, not parsed
}

// ---- failures inside bodies ----------------------------------------------------

class ThrowingAppHandle final : public AppHandle {
public:
    // The overrides throw different kinds: runtime_error, logic_error and, in resource_dirs, a
    // plain int. The int does not derive from std::exception, so the dispatcher needs a catch-all
    // handler as well.
    void exit(int) override { throw std::runtime_error("exit exploded"); }
    void restart() override { throw std::logic_error("restart exploded"); }
    std::vector<fs::path> resource_dirs() const override { throw 42; }
    bool open_with_system(const std::string&, std::string&) override { throw std::runtime_error("open exploded"); }
};

// Every failing body must still give exactly one reply, an error that starts with the command's
// name. That holds for restart_app too: it is silent on success but Answered when the restart
// throws.
TEST_F(DispatcherTest, NoExceptionCrossesTheDispatcher) {
    ThrowingAppHandle throwing;
    const std::pair<std::string, json> calls[] = {
        {"open_external", {{"path", "https://example.org"}}},
        {"open_help", {{"page", "index.html"}}},
        {"load_demo_scenario", json::object()},
        {"restart_app", json::object()},
        {"exit_app", json::object()},
    };
    for (const auto& [name, args] : calls) {
        Answer answer;
        // answer is declared outside the macro so that the checks below can use it.
        ASSERT_NO_THROW(answer = call(name, args, *state, throwing)) << name;
        EXPECT_EQ(answer.dispatch, Dispatch::Answered) << name;
        EXPECT_EQ(answer.replies, 1) << name;
        EXPECT_FALSE(answer.ok) << name;
        EXPECT_TRUE(answer.error().starts_with("Command " + name + " failed")) << answer.error();
    }
    // The connection is still usable afterwards.
    EXPECT_TRUE(run("db_count", {{"table", "users"}}).ok);
}

// Poisoning stands for a failure while the lock was held. The texts differ by command: db_select
// gives the short one, create_backup the long one.
TEST_F(DispatcherTest, PoisonedLockTextsPerCommand) {
    db::poison_for_tests(*state->db);
    EXPECT_EQ(run("db_select", {{"sql", "SELECT 1"}, {"params", json::array()}}).error(), "Lock poisoned");
    // The table name is checked before the lock is taken, so an unknown table is reported even
    // now.
    EXPECT_EQ(run("db_count", {{"table", "nope"}}).error(), "Unknown table: nope");
    EXPECT_EQ(run("create_backup", json::object()).error(),
              "Failed to acquire db lock: poisoned lock: another task failed inside");
    // Commands without the database keep working.
    EXPECT_TRUE(run("get_app_info", json::object()).ok);
    EXPECT_TRUE(run("load_products_cache", json::object()).ok);
}

}  // namespace
}  // namespace zelvora::app::testing
