// The page bridge without a window: real set-up, real dispatcher, real
// capability set; only the toolkit's dialogs, opener and window are stand-ins.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app_setup.h"
#include "platform/assets.h"
#include "platform/bridge.h"

namespace zelvora::platform {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The fixture's bridge expects this token and message() adds it by default; a test that wants a
// refusal passes another one or writes its JSON without it.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

// One dialog the bridge asked for. Only the callback of its own kind is filled, and calling one of
// the empty ones would throw. HeldDialogs sets the fields by position, so adding or moving a field
// means changing its four braced lists as well.
struct Dialog {
    std::string kind;
    std::string text;
    OpenDialogOptions open;
    SaveDialogOptions save;
    Callback<std::vector<std::string>> open_done;
    Callback<std::optional<std::string>> save_done;
    Callback<bool> message_done;
};

// Keeps each request in `shown` instead of answering it. A test can then look at the options,
// check that no reply has gone out yet, and play the user by calling the stored callback.
class HeldDialogs final : public Dialogs {
public:
    void open(const OpenDialogOptions& options, Callback<std::vector<std::string>> done) override {
        shown.push_back({"open", "", options, {}, std::move(done), {}, {}});
    }
    void save(const SaveDialogOptions& options, Callback<std::optional<std::string>> done) override {
        shown.push_back({"save", "", {}, options, {}, std::move(done), {}});
    }
    void message(const std::string& text, const MessageOptions&, Callback<bool> done) override {
        shown.push_back({"message", text, {}, {}, {}, {}, std::move(done)});
    }
    // Shares message_done with message(), so `kind` is what tells a test which of the two the
    // bridge chose.
    void ask(const std::string& text, const MessageOptions&, Callback<bool> done) override {
        shown.push_back({"ask", text, {}, {}, {}, {}, std::move(done)});
    }
    std::vector<Dialog> shown;
};

// Notes each target, then answers `failure`. While that is empty the call counts as a success, as
// Opener defines it; a test sets a text to see how the bridge passes a reason on.
class RecordingOpener final : public Opener {
public:
    std::string open(const std::string& target) override {
        opened.push_back(target);
        return failure;
    }
    std::string reveal(const std::string& path) override {
        revealed.push_back(path);
        return failure;
    }
    std::vector<std::string> opened;
    std::vector<std::string> revealed;
    std::string failure;
};

// A window made of plain data: a test writes `shown` and compares what the bridge reports from it,
// while `events` keeps emitted names and JSON payloads in order of arrival.
class RecordingWindow final : public MainWindow {
public:
    WindowState state() const override { return shown; }
    void toggle_maximize() override { shown.maximized = !shown.maximized; }
    WindowState shown;
    void emit(const std::string& event, const std::string& payload) override { events.emplace_back(event, payload); }
    void present() override {}
    void print() override {}
    std::vector<std::pair<std::string, std::string>> events;
};

class NoAutostart final : public Autostart {
public:
    std::string enable() override { return "not here"; }
    std::string disable() override { return {}; }
    bool is_enabled() const override { return false; }
};

class NoNotifier final : public Notifier {
public:
    void notify(const std::string&, const std::string&) override {}
};

// Work posted from other threads waits here until the test runs it.
class QueuedMainThread final : public MainThread {
public:
    // Only stores the task and wakes a waiting run_until(), so the task itself runs on the thread
    // that calls run_until(), which plays the main thread here.
    void post(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        ready_.notify_all();
    }
    // Runs posted work until `done` holds or five seconds pass.
    bool run_until(const std::function<bool()>& done) {
        // One deadline covers the whole wait, so several batches of work share the five seconds
        // instead of getting five each.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            std::unique_lock lock(mutex_);
            // The predicate guards against wake-ups without work and against a task posted before
            // the wait began. False comes back only when the queue is still empty at the deadline.
            if (!ready_.wait_until(lock, end, [this] { return !tasks_.empty(); })) return false;
            // The batch is taken out and the lock released before anything runs: a task that posts
            // again would otherwise lock a mutex its own thread already holds. clear() gives the
            // moved-from vector a known state.
            auto tasks = std::move(tasks_);
            tasks_.clear();
            lock.unlock();
            for (auto& task : tasks) task();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::function<void()>> tasks_;
};

// exit() and restart() do nothing, so a command asking for either cannot end the test process.
class Handle final : public app::AppHandle {
public:
    void exit(int) override {}
    void restart() override {}
    std::vector<fs::path> resource_dirs() const override { return {}; }
    bool open_with_system(const std::string&, std::string&) override { return true; }
};

class BridgeTest : public ::testing::Test {
protected:
    BridgeTest() {
        root_ = fs::temp_directory_path() / ("zelvora-bridge-" + make_bridge_token());
        fs::create_directories(root_);
        app::SetupLocations where;
        where.program_dir = root_ / "program";
        where.user_app_dir = root_ / "user";
        fs::create_directories(*where.program_dir);
        auto state = app::setup_app(where);
        // The ASSERT macros return from their function and cannot be used in a constructor, so a
        // failed set-up is recorded here and leaves state_ null.
        EXPECT_TRUE(state.ok()) << (state.ok() ? "" : state.error());
        if (state.ok()) state_ = std::move(state).value();

        BridgeSettings settings;
        settings.token = kToken;
        settings.window_label = "main";
        settings.product_name = "زلفورا";
        settings.version = "1.3.0";
        settings.identifier = "com.norvixlabs.zelvora";
        // Home is the one scope folder set here, so files placed directly under root_ lie outside
        // the scope. The file service test depends on that.
        settings.scope_folders.home = root_ / "home";
        fs::create_directories(root_ / "home");
        Services services{&dialogs_, &opener_, &window_, &autostart_, &notifier_, &main_};
        bridge_ = std::make_unique<PageBridge>(settings, services);
    }
    ~BridgeTest() override {
        // The bridge goes first because its command handler uses *state_; the state goes before
        // its folder is deleted. The error_code overload keeps a failed removal from throwing out
        // of the destructor.
        bridge_.reset();
        state_.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Also lets waiting requests through: those sent before this call are answered by the time it
    // returns, if they need no worker thread.
    void serve_commands() {
        bridge_->set_command_handler([this](std::string_view name, const json& args,
                                            const std::function<void(app::Reply)>& respond) {
            return app::dispatch_command(name, args, *state_, handle_, respond);
        });
    }

    static std::string message(const std::string& kind, const std::string& name, json args = json::object(),
                               const std::string& token = kToken) {
        return json{{"kind", kind}, {"name", name}, {"args", std::move(args)}, {"token", token}}.dump();
    }

    // Sends one message; the replies (normally one) collect in `replies`.
    std::shared_ptr<std::vector<std::string>> send(const std::string& text, bool our_page = true) {
        // The list is shared with the callback because the bridge may hold that long after send()
        // has returned: until set-up, until a statement ends or until a dialog is closed.
        auto replies = std::make_shared<std::vector<std::string>>();
        bridge_->handle(text, our_page, [replies](const std::string& reply) { replies->push_back(reply); });
        return replies;
    }

    static json only(const std::shared_ptr<std::vector<std::string>>& replies) {
        // EXPECT_EQ carries on after a failure, so the empty list is caught before front() is
        // called on it. A message answered twice fails here as well.
        EXPECT_EQ(replies->size(), 1u);
        return replies->empty() ? json() : json::parse(replies->front());
    }

    // The one reply of a command answered from the worker thread, once the
    // main thread has run what was posted to it.
    json answered(const std::shared_ptr<std::vector<std::string>>& replies) {
        // run_until() asks the condition before it waits, so a reply that is already there passes
        // without any posted work.
        EXPECT_TRUE(main_.run_until([&] { return !replies->empty(); })) << "no answer within five seconds";
        return only(replies);
    }

    fs::path root_;
    std::unique_ptr<app::AppState> state_;
    Handle handle_;
    HeldDialogs dialogs_;
    RecordingOpener opener_;
    RecordingWindow window_;
    NoAutostart autostart_;
    NoNotifier notifier_;
    QueuedMainThread main_;
    std::unique_ptr<PageBridge> bridge_;
};

struct RefusedSender {
    const char* name;
    std::string text;
    bool our_page;
};

// Each case has one thing wrong and the rest right: a false token, no token, or a good token from
// a foreign page. All three get the same text, which does not tell the sender which check failed.
TEST_F(BridgeTest, OnlyOurPageWithItsTokenReachesTheDispatcher) {
    serve_commands();
    const std::string create = "CREATE TABLE intruder (x)";
    const json args = {{"sql", create}, {"params", json::array()}};
    const std::vector<RefusedSender> cases = {
        {"wrong token", message("cmd", "db_execute", args, "not-the-token"), true},
        {"no token", json{{"kind", "cmd"}, {"name", "db_execute"}, {"args", args}}.dump(), true},
        {"other origin", message("cmd", "db_execute", args), false},
    };
    for (const auto& c : cases) {
        const json reply = only(send(c.text, c.our_page));
        EXPECT_EQ(reply["ok"], false) << c.name;
        EXPECT_EQ(reply["error"], "Request refused: only the application's own page may use the bridge") << c.name;
    }
    // A refusal in the reply does not prove that nothing ran, so the database is asked as well: a
    // count of 0 means the CREATE TABLE never reached it.
    const json count = answered(send(message("cmd", "db_select",
                                         {{"sql", "SELECT count(*) AS n FROM sqlite_master WHERE name = 'intruder'"},
                                          {"params", json::array()}})));
    EXPECT_EQ(count["value"][0]["n"], 0);
}

TEST_F(BridgeTest, MalformedMessagesAreAnsweredWithAnError) {
    serve_commands();
    // In order: text that is no JSON, JSON that is no object, an unknown kind, and a missing name.
    // The last two carry the right token, so it is not the sender check that turns them away.
    for (const std::string& text : {std::string("not json"), std::string("[1,2]"),
                                   json{{"kind", "rpc"}, {"name", "get_app_info"}, {"token", kToken}}.dump(),
                                   json{{"kind", "cmd"}, {"token", kToken}}.dump()}) {
        const json reply = only(send(text));
        EXPECT_EQ(reply["ok"], false) << text;
        EXPECT_EQ(reply["error"], "Malformed bridge message") << text;
    }
}

// The depth is judged on the raw text: 100000 open brackets against a limit of 128. The last case
// is brackets alone, without a token, and still gets the nesting error, so this check comes before
// the sender check.
TEST_F(BridgeTest, DeeplyNestedMessagesAreRefusedBeforeParsing) {
    serve_commands();
    constexpr std::size_t kDeep = 100000;
    const std::string deep = std::string(kDeep, '[') + std::string(kDeep, ']');
    const std::string head = R"({"kind": "cmd", "token": ")" + std::string(kToken) + R"(", )";
    // Written as text, not built as json values, so that the test itself does not have to create
    // and destroy such a deep tree. The nesting sits in a different place each time, under a
    // command's arguments, a service's arguments or at the top.
    for (const std::string& text :
         {head + R"("name": "db_select", "args": {"sql": "SELECT 1", "params": )" + deep + "}}",
          head + R"("name": "db_batch_execute", "args": {"statements": [["SELECT 1", )" + deep + "]]}}",
          head + R"("name": "db_import_all", "args": {"data": )" + deep + "}}",
          head + R"("name": "dialog:open", "kind": "svc", "args": )" + deep + "}", deep}) {
        const json reply = only(send(text));
        EXPECT_EQ(reply["ok"], false);
        EXPECT_EQ(reply["error"], "Malformed bridge message: nesting deeper than 128 levels");
    }
    // An ordinary command still gets its answer, so the refusals have left the bridge working.
    EXPECT_EQ(answered(send(message("cmd", "db_count", {{"table", "customers"}})))["ok"], true);
}

// Without a command handler nothing is answered, not even a service such as app:version that needs
// no database. Installing the handler delivers all three replies directly, which is why they are
// read without running main_.
TEST_F(BridgeTest, RequestsWaitForSetUpThenAnswerInOrder) {
    auto first = send(message("cmd", "get_app_info"));
    auto second = send(message("cmd", "load_products_cache"));
    auto service = send(message("svc", "app:version"));
    EXPECT_TRUE(first->empty());
    EXPECT_TRUE(second->empty());
    EXPECT_TRUE(service->empty());
    serve_commands();
    EXPECT_EQ(only(service)["value"], "1.3.0");
    ASSERT_EQ(first->size(), 1u);
    // The value is spliced in as the dispatcher wrote it: keys in byte order.
    EXPECT_TRUE(first->front().starts_with("{\"ok\":true,\"value\":{\"backup_dir\":")) << first->front();
    const json info = json::parse(first->front())["value"];
    EXPECT_EQ(info["identifier"], "com.norvixlabs.zelvora");
    // get_app_info reports the application's own version, while app:version above repeats the one
    // from BridgeSettings; the two numbers are independent.
    EXPECT_EQ(info["version"], "1.2.0");
    EXPECT_EQ(only(second), (json{{"ok", true}, {"value", nullptr}}));
}

// Sends five requests without waiting. The first statement never ends by itself, the three
// commands behind it must keep their order, and the service must not wait for any of them.
TEST_F(BridgeTest, SqlRunsOffTheMainThreadWhileCommandsStillAnswerInTheirOrder) {
    serve_commands();
    // Cuts the endless query off after 300 ms, well inside the five seconds run_until() allows.
    // The same number appears in the expected error text.
    state_->db->set_page_deadline(std::chrono::milliseconds(300));
    const json none = json::array();
    std::vector<std::string> order;
    const auto send_named = [&](const std::string& label, const std::string& text) {
        // The label is copied because the callback runs after send_named() has returned; `order`
        // is shared by all five callbacks and so records who answered first.
        bridge_->handle(text, true, [&order, label](const std::string& reply) {
            order.push_back(label + " " + json::parse(reply).dump());
        });
    };
    send_named("endless", message("cmd", "db_select",
                                  {{"sql", "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                           "SELECT count(*) AS n FROM c"},
                                   {"params", none}}));
    send_named("write", message("cmd", "db_execute",
                                {{"sql", "INSERT INTO serviceCategories (id, name, createdAt) VALUES ('k', 'n', 't')"},
                                 {"params", none}}));
    // This command is answered at once when nothing is pending, as the set-up test shows. Here it
    // has to queue behind the SQL sent before it.
    send_named("cache", message("cmd", "load_products_cache"));
    send_named("read", message("cmd", "db_select", {{"sql", "SELECT id FROM serviceCategories"}, {"params", none}}));
    // The main thread is free while the statement runs: services answer at once.
    send_named("service", message("svc", "app:version"));
    EXPECT_EQ(order, std::vector<std::string>{R"(service {"ok":true,"value":"1.3.0"})"});

    ASSERT_TRUE(main_.run_until([&] { return order.size() == 5; })) << ::testing::PrintToString(order);
    // The reads and writes prove the order by their values too: "read" finds the row k only
    // because "write" ran before it. A stopped statement fails alone and does not hold back those
    // after it. Keys appear sorted because json::dump() writes objects that way.
    EXPECT_EQ(order, (std::vector<std::string>{
                         R"(service {"ok":true,"value":"1.3.0"})",
                         R"(endless {"error":"db_select row error: the statement was stopped: it ran longer than 300 ms","ok":false})",
                         R"(write {"ok":true,"value":1})",
                         R"(cache {"ok":true,"value":null})",
                         R"(read {"ok":true,"value":[{"id":"k"}]})",
                     }));
}

TEST_F(BridgeTest, CommandErrorsAndUnknownNamesReachThePageAsText) {
    serve_commands();
    // Command names are matched by case, so GET_APP_INFO is unknown although get_app_info exists.
    // An empty name counts as a malformed message, not as an unknown command.
    for (const std::string name : {"no_such_command", "GET_APP_INFO", ""}) {
        const json reply = only(send(message("cmd", name)));
        EXPECT_EQ(reply["ok"], false);
        EXPECT_EQ(reply["error"], name.empty() ? "Malformed bridge message" : "Command " + name + " not found");
    }
    // A missing argument is named in the error; the exact wording is left open.
    const json missing = answered(send(message("cmd", "db_select", {{"sql", "SELECT 1"}})));
    EXPECT_EQ(missing["ok"], false);
    ASSERT_TRUE(missing["error"].is_string());
    EXPECT_NE(missing["error"].get<std::string>().find("params"), std::string::npos) << missing;
    // A failing statement is repeated at the end of its error text, so the page can see which SQL
    // went wrong.
    const json sql = answered(send(message("cmd", "db_select", {{"sql", "SELECT * FROM nowhere"}, {"params", json::array()}})));
    EXPECT_TRUE(sql["error"].get<std::string>().ends_with("| SQL: SELECT * FROM nowhere")) << sql;
}

// The arguments would be valid for a write, so only the capability set stands between the message
// and the file x. The name "cmd" shows that a message kind is no service name.
TEST_F(BridgeTest, ServicesOutsideTheCapabilitySetAreRefused) {
    serve_commands();
    for (const std::string name : {"fs:write_text_file", "fs:remove", "shell:execute", "window:set_title", "cmd"}) {
        const json reply = only(send(message("svc", name, {{"path", (root_ / "x").string()}, {"contents", "x"}})));
        EXPECT_EQ(reply["ok"], false);
        EXPECT_EQ(reply["error"], "Command " + name + " not allowed by ACL");
    }
    EXPECT_FALSE(fs::exists(root_ / "x"));
    // Allowed but without an implementation here: a plain error, not a refusal.
    EXPECT_EQ(only(send(message("svc", "tray:new")))["error"], "tray:new is not available on this system");
}

// Covers what is readable below home first, then the ways of leaving it. These services answer at
// once, so only() is enough.
TEST_F(BridgeTest, FileServicesReadOnlyInsideTheirScope) {
    serve_commands();
    const fs::path home = root_ / "home";
    fs::create_directories(home / "docs");
    { std::ofstream(home / "docs" / "note.txt") << "مرحبا"; }
    { std::ofstream(root_ / "secret.txt") << "secret"; }
    // The link's own path is inside the scope and its target is not; the refusal below therefore
    // needs the target to be looked at.
    fs::create_symlink(root_ / "secret.txt", home / "docs" / "link.txt");

    EXPECT_EQ(only(send(message("svc", "fs:exists", {{"path", (home / "docs" / "note.txt").string()}})))["value"], true);
    // Inside the scope a missing file is a plain false. Outside it, fs:exists gives an error even
    // for a file that is there, as the refused list checks.
    EXPECT_EQ(only(send(message("svc", "fs:exists", {{"path", (home / "none").string()}})))["value"], false);
    EXPECT_EQ(only(send(message("svc", "fs:read_text_file", {{"path", (home / "docs" / "note.txt").string()}})))["value"],
              "مرحبا");
    // The five Arabic letters take two bytes each in UTF-8, hence 10. size() of a JSON string
    // would be 1, so the content arrives as a list of bytes.
    EXPECT_EQ(only(send(message("svc", "fs:read_file", {{"path", (home / "docs" / "note.txt").string()}})))["value"].size(),
              10u);
    const json listing = only(send(message("svc", "fs:read_dir", {{"path", (home / "docs").string()}})))["value"];
    // The note and the link: listing a folder shows a link even if reading through it is refused.
    ASSERT_EQ(listing.size(), 2u) << listing;
    EXPECT_EQ(only(send(message("svc", "fs:mkdir", {{"path", (home / "a" / "b").string()}, {"recursive", true}})))["ok"],
              true);
    EXPECT_TRUE(fs::is_directory(home / "a" / "b"));

    const std::vector<std::pair<std::string, std::string>> refused = {
        {"fs:read_text_file", (root_ / "secret.txt").string()},        // outside every scope folder
        {"fs:read_text_file", (home / ".." / "secret.txt").string()},  // climbing out
        {"fs:read_text_file", (home / "docs" / "link.txt").string()},  // a link leading out
        {"fs:read_text_file", "docs/note.txt"},                        // relative
        {"fs:exists", (root_ / "secret.txt").string()},
        {"fs:mkdir", (root_ / "made").string()},
    };
    for (const auto& [name, path] : refused) {
        const json reply = only(send(message("svc", name, {{"path", path}})));
        EXPECT_EQ(reply["ok"], false) << name << " " << path;
        // The path comes back exactly as it was sent, with its ".." or its relative form, not as a
        // resolved one.
        EXPECT_EQ(reply["error"], "forbidden path: " + path) << name;
    }
    EXPECT_FALSE(fs::exists(root_ / "made"));
    // Pipes and devices are refused without waiting on them.
    EXPECT_EQ(only(send(message("svc", "fs:read_file", {{"path", (home / "docs").string()}})))["ok"], false);
}

// None of these paths has to exist or lie in the scope, because nothing is looked up on disk.
TEST_F(BridgeTest, PathServicesWorkOnTextAlone) {
    serve_commands();
    // Joining puts the parts together and then resolves them: /a/b/../c/d.txt becomes /a/c/d.txt.
    // Normalizing keeps a trailing slash, so /a/./b//c/.. gives /a/b/. The extension comes without
    // its dot and is the last one only, gz for c.tar.gz.
    const struct {
        std::string name;
        json args;
        json value;
    } cases[] = {
        {"path:join", {{"paths", {"/a", "b", "../c", "d.txt"}}}, "/a/c/d.txt"},
        {"path:normalize", {{"path", "/a/./b//c/.."}}, "/a/b/"},
        {"path:dirname", {{"path", "/a/b/c.json"}}, "/a/b"},
        {"path:basename", {{"path", "/a/b/c.json"}}, "c.json"},
        {"path:basename", {{"path", "/a/b/c.json"}, {"ext", ".json"}}, "c"},
        {"path:extname", {{"path", "/a/b/c.tar.gz"}}, "gz"},
        {"path:is_absolute", {{"path", "/a"}}, true},
        {"path:is_absolute", {{"path", "a/b"}}, false},
    };
    for (const auto& c : cases) {
        const json reply = only(send(message("svc", c.name, c.args)));
        EXPECT_EQ(reply["value"], c.value) << c.name << " " << c.args << " " << reply;
    }
    // No extension is an error here, not an empty string.
    EXPECT_EQ(only(send(message("svc", "path:extname", {{"path", "/a/b"}})))["ok"], false);
}

// emit and emit_to both end in the window's emit(). An event without a payload is delivered as the
// JSON text null.
TEST_F(BridgeTest, EventsEmittedByThePageReachItsWindow) {
    serve_commands();
    EXPECT_EQ(only(send(message("svc", "event:emit", {{"event", "saved"}, {"payload", {{"n", 1}}}})))["ok"], true);
    EXPECT_EQ(only(send(message("svc", "event:emit_to", {{"target", "main"}, {"event", "ping"}})))["ok"], true);
    const json elsewhere = only(send(message("svc", "event:emit_to", {{"target", "other"}, {"event", "ping"}})));
    EXPECT_EQ(elsewhere["error"], "window not found: other");
    EXPECT_EQ(only(send(message("svc", "event:emit", json::object())))["ok"], false);
    // Four messages were sent but two events are recorded: the unknown window and the missing
    // event name were turned away before anything was emitted.
    EXPECT_EQ(window_.events, (std::vector<std::pair<std::string, std::string>>{{"saved", R"({"n":1})"}, {"ping", "null"}}));
}

TEST_F(BridgeTest, WindowQueriesAnswerTheWindowsState) {
    serve_commands();
    window_.shown.title = "زلفورا";
    window_.shown.inner_width = 2800;
    window_.shown.inner_height = 1800;
    window_.shown.outer_x = 10;
    window_.shown.outer_y = 20;
    // With a scale of 2 the inner size must still come back as 2800 by 1800: sizes are in device
    // pixels already and are not divided.
    window_.shown.scale_factor = 2;
    const struct {
        std::string name;
        json value;
    } cases[] = {
        {"window:title", "زلفورا"},
        {"window:inner_size", {{"width", 2800}, {"height", 1800}}},
        {"window:outer_position", {{"x", 10}, {"y", 20}}},
        {"window:scale_factor", 2.0},
        {"window:is_maximized", false},
        {"window:is_closable", true},
        {"window:theme", "light"},
        {"window:list", json::array({"main"})},
    };
    // Fields the test did not set answer from WindowState's defaults: closable is true, and
    // dark_theme being false gives the theme "light".
    for (const auto& c : cases) EXPECT_EQ(only(send(message("svc", c.name)))["value"], c.value) << c.name;
    EXPECT_EQ(only(send(message("svc", "window:toggle_maximize")))["ok"], true);
    // Asks again after the toggle, so the answer has to come from the window's present state and
    // not from an earlier copy.
    EXPECT_EQ(only(send(message("svc", "window:is_maximized")))["value"], true);
    EXPECT_EQ(only(send(message("svc", "window:cursor_position")))["error"],
              "window:cursor_position is not available on this system");
}

TEST_F(BridgeTest, ShellReportsItsOwnNameAndVersion) {
    serve_commands();
    EXPECT_EQ(only(send(message("svc", "app:name")))["value"], "زلفورا");
    EXPECT_EQ(only(send(message("svc", "app:version")))["value"], "1.3.0");
    // Listening is accepted with a null value; the page needs no handle from the reply.
    EXPECT_EQ(only(send(message("svc", "event:listen", {{"event", "app-close-requested"}}))),
              (json{{"ok", true}, {"value", nullptr}}));
}

// Web links need the two slashes after the scheme, so "https:no-slashes" is refused, while mailto
// and tel do without them.
TEST_F(BridgeTest, OpenerTakesOnlyItsFourKindsOfUrl) {
    serve_commands();
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://example.com/zelvora/", true}, {"http://localhost:8787/", true}, {"mailto:a@example.com", true},
        {"tel:+963111", true},                  {"file:///etc/passwd", false},    {"javascript:alert(1)", false},
        {"ftp://example.com/", false},          {"https:no-slashes", false},      {"", false},
    };
    for (const auto& [url, allowed] : cases) {
        // Cleared for each URL, so the checks below see this round's call alone.
        opener_.opened.clear();
        const json reply = only(send(message("svc", "opener:open_url", {{"url", url}})));
        EXPECT_EQ(reply["ok"], allowed) << url;
        if (allowed) {
            EXPECT_EQ(opener_.opened, std::vector<std::string>{url});
        } else {
            EXPECT_EQ(reply["error"], "Not allowed to open url " + url);
            // The refusal comes before the opener is called, not from the opener itself.
            EXPECT_TRUE(opener_.opened.empty()) << url;
        }
    }
    // Now the URL is allowed but the system cannot open it: the opener's reason reaches the page
    // unchanged, with no prefix.
    opener_.failure = "no handler for this link";
    const json failed = only(send(message("svc", "opener:open_url", {{"url", "https://example.com/"}})));
    EXPECT_EQ(failed, (json{{"ok", false}, {"error", "no handler for this link"}}));
}

// Four dialogs are open at the same time, and each reply has to go to the request that opened its
// dialog.
TEST_F(BridgeTest, DialogRepliesWaitForTheUser) {
    serve_commands();
    auto save = send(message("svc", "dialog:save",
                             {{"defaultPath", "zelvora_backup_2026-01-01.json"},
                              {"filters", {{{"name", "JSON"}, {"extensions", {"json"}}}}}}));
    auto open = send(message("svc", "dialog:open", {{"multiple", true}}));
    auto ask = send(message("svc", "dialog:message", {{"message", "متأكد؟"}, {"buttons", "yes_no"}}));
    auto note = send(message("svc", "dialog:message", {{"message", "تم"}, {"buttons", "ok"}}));
    EXPECT_TRUE(save->empty() && open->empty() && ask->empty() && note->empty());
    ASSERT_EQ(dialogs_.shown.size(), 4u);
    EXPECT_EQ(dialogs_.shown[0].save.default_path, "zelvora_backup_2026-01-01.json");
    ASSERT_EQ(dialogs_.shown[0].save.filters.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].save.filters[0].extensions, std::vector<std::string>{"json"});
    // The buttons choose the call: yes_no goes to ask(), whose answer is the user's choice, and a
    // lone ok goes to message().
    EXPECT_EQ(dialogs_.shown[2].kind, "ask");
    EXPECT_EQ(dialogs_.shown[3].kind, "message");

    // Cancelling a save dialog is no error: the reply succeeds with null.
    dialogs_.shown[0].save_done(std::nullopt);
    dialogs_.shown[1].open_done({"/home/u/a.vcf", "/home/u/b.csv"});
    dialogs_.shown[2].message_done(false);
    dialogs_.shown[3].message_done(true);
    EXPECT_EQ(only(save)["value"], nullptr);
    // With "multiple" the value is a list of paths; the next test covers the single form.
    EXPECT_EQ(only(open)["value"], (json{"/home/u/a.vcf", "/home/u/b.csv"}));
    EXPECT_EQ(only(ask)["value"], false);
    EXPECT_EQ(only(note)["value"], true);
}

// Without "multiple" the one path is sent as a bare string, and the empty list that stands for a
// cancelled dialog becomes null.
TEST_F(BridgeTest, SingleOpenDialogAnswersOnePathOrNull) {
    serve_commands();
    auto chosen = send(message("svc", "dialog:open"));
    auto cancelled = send(message("svc", "dialog:open"));
    dialogs_.shown[0].open_done({"/home/u/contacts.vcf"});
    dialogs_.shown[1].open_done({});
    EXPECT_EQ(only(chosen)["value"], "/home/u/contacts.vcf");
    EXPECT_EQ(only(cancelled)["value"], nullptr);
}

// Replaces the two updater calls, so no network is used, and follows one offer from the check to
// its installation.
TEST_F(BridgeTest, UpdateIsCheckedAndInstalledOffTheMainThreadWithProgress) {
    serve_commands();
    app::updater::Update offer;
    offer.version = "1.4.0";
    offer.current_version = "1.3.0";
    offer.notes = "إصلاحات";
    std::thread::id main_thread = std::this_thread::get_id();
    std::thread::id worker;
    PageBridge::UpdaterCalls calls;
    calls.check = [&](const app::updater::Settings&) -> Result<std::optional<app::updater::Update>> {
        // Written on the worker and read by the test only after the reply has passed through
        // main_, whose mutex orders the two accesses.
        worker = std::this_thread::get_id();
        return std::optional<app::updater::Update>(offer);
    };
    calls.download_and_install = [&](const app::updater::Update& update, const app::updater::Settings&,
                                      const app::updater::DownloadListener& listener) -> Result<void> {
        // The page sends back only the rid, so the version seen here shows that the bridge kept
        // the offer from the check.
        EXPECT_EQ(update.version, "1.4.0");
        listener({app::updater::DownloadEvent::Kind::Started, 300, 0});
        listener({app::updater::DownloadEvent::Kind::Progress, std::nullopt, 200});
        listener({app::updater::DownloadEvent::Kind::Progress, std::nullopt, 100});
        listener({app::updater::DownloadEvent::Kind::Finished, std::nullopt, 0});
        return {};
    };
    bridge_->set_updater_calls(calls);

    auto check = send(message("svc", "updater:check"));
    ASSERT_TRUE(main_.run_until([&] { return !check->empty(); }));
    EXPECT_NE(worker, main_thread);
    const json info = only(check)["value"];
    EXPECT_EQ(info["version"], "1.4.0");
    EXPECT_EQ(info["currentVersion"], "1.3.0");
    EXPECT_EQ(info["body"], "إصلاحات");
    // The offer sets no date, and the page gets an explicit null for it.
    EXPECT_EQ(info["date"], nullptr);

    auto install = send(message("svc", "updater:download_and_install", {{"rid", info["rid"]}, {"channel", "c1"}}));
    // Nothing runs the queue after this wait, so the progress events checked below must have been
    // delivered by the time the install reply is handled.
    ASSERT_TRUE(main_.run_until([&] { return !install->empty(); }));
    EXPECT_EQ(only(install), (json{{"ok", true}, {"value", nullptr}}));
    std::vector<json> progress;
    for (const auto& [event, payload] : window_.events) {
        // The channel the page chose is part of the event name, which keeps the progress of
        // separate downloads apart.
        EXPECT_EQ(event, update_progress_event("c1"));
        progress.push_back(json::parse(payload));
    }
    // chunkLength is the size of each piece, not a running total: 200 and 100 add up to the
    // contentLength of 300. Finished carries no data at all.
    EXPECT_EQ(progress, (std::vector<json>{
                            {{"event", "Started"}, {"data", {{"contentLength", 300}}}},
                            {{"event", "Progress"}, {"data", {{"chunkLength", 200}}}},
                            {{"event", "Progress"}, {"data", {{"chunkLength", 100}}}},
                            {{"event", "Finished"}},
                        }));

    // A rid that no check handed out is refused at once, without going to the worker.
    const json unknown = only(send(message("svc", "updater:download_and_install", {{"rid", "99"}, {"channel", "c"}})));
    EXPECT_EQ(unknown["ok"], false);
}

// The error of a failed check goes to the page word for word, so page code can compare the text;
// changing the constant changes what the page sees.
TEST_F(BridgeTest, UpdaterFailuresKeepTheirText) {
    serve_commands();
    PageBridge::UpdaterCalls calls;
    calls.check = [](const app::updater::Settings&) -> Result<std::optional<app::updater::Update>> {
        return fail(app::updater::kNoValidManifestError);
    };
    bridge_->set_updater_calls(calls);
    auto check = send(message("svc", "updater:check"));
    ASSERT_TRUE(main_.run_until([&] { return !check->empty(); }));
    EXPECT_EQ(only(check), (json{{"ok", false}, {"error", "Could not fetch a valid release JSON from the remote"}}));
}

TEST(EmbeddedAssets, ServesTheStartPageAndNothingElse) {
    const auto index = find_asset("/index.html");
    ASSERT_TRUE(index.has_value());
    EXPECT_NE(index->body.find("<html"), std::string::npos);
    EXPECT_EQ(index->mime_type, "text/html; charset=utf-8");
    // The bare root is another name for the start page and gives the same body.
    EXPECT_EQ(find_asset("/")->body, index->body);
    // Paths are looked up as written: a missing leading slash, a climb through ".." or a slash at
    // the end finds nothing, because the lookup does not tidy them first.
    for (const char* path : {"/missing.js", "index.html", "/../index.html", "/index.html/", ""}) {
        if (std::string_view(path).empty()) continue;  // "" means the start page
        EXPECT_FALSE(find_asset(path).has_value()) << path;
    }
}

// Upper-case extensions count the same, as .CSS shows. A dot in a folder name is no extension:
// /assets.v1/README gets the general type, like a name without any dot.
TEST(EmbeddedAssets, MimeTypesFollowTheExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/assets/index-1.js", "text/javascript; charset=utf-8"},
        {"/assets/index-1.CSS", "text/css; charset=utf-8"},
        {"/zelvora-logo.png", "image/png"},
        {"/assets/cairo.woff2", "font/woff2"},
        {"/icon.svg", "image/svg+xml"},
        {"/data.json", "application/json"},
        {"/assets.v1/README", "application/octet-stream"},
        {"/noextension", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for(path), type) << path;
}

}  // namespace
}  // namespace zelvora::platform
