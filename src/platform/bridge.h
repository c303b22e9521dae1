#pragma once
// Routes the page's messages: native commands to the dispatcher, shell
// services through the capability check to their implementation. Plain C++;
// the toolkit side only carries texts in and out.
//
// Message: {"kind": "cmd" | "svc", "name": ..., "args": {...}, "token": ...}
// Reply:   {"ok": true, "value": ...} or {"ok": false, "error": "text"}

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/dispatcher.h"
#include "app/updater.h"
#include "config/capabilities.h"
#include "platform/platform.h"

namespace zelvora::platform {

// Answers one message exactly once (or never, for a restart).
using ReplyFn = std::function<void(const std::string& reply_json)>;

std::string ok_reply(std::string_view value_json);
std::string error_reply(std::string_view text);

// A random text the injected script carries; only our own page has it.
std::string make_bridge_token();

struct BridgeSettings {
    std::string token;
    std::string window_label;  // the window whose page talks to us
    std::string product_name;
    std::string version;
    std::string identifier;
    app::updater::Settings updater;
    config::ScopeFolders scope_folders;  // where the read-only file services may look
};

class PageBridge {
public:
    using CommandHandler = std::function<app::Dispatch(std::string_view name, const nlohmann::json& args,
                                                       const std::function<void(app::Reply)>& respond)>;
    // Blocking updater calls, run off the main thread; replaceable in tests.
    struct UpdaterCalls {
        std::function<Result<std::optional<app::updater::Update>>(const app::updater::Settings&)> check;
        std::function<Result<void>(const app::updater::Update&, const app::updater::Settings&,
                                   const app::updater::DownloadListener&)>
            download_and_install;
    };

    PageBridge(BridgeSettings settings, Services services);
    // Waits for a command still running off the main thread.
    ~PageBridge();
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

    // Commands are served only once this is set (after set-up); messages
    // that arrive earlier wait.
    void set_command_handler(CommandHandler handler);
    void set_updater_calls(UpdaterCalls calls) { updater_calls_ = std::move(calls); }

    // `sender_is_our_page`: the toolkit saw our origin in the main frame.
    void handle(const std::string& message, bool sender_is_our_page, ReplyFn reply);

private:
    struct QueuedCommand {
        std::string name;
        nlohmann::json args;
        std::shared_ptr<ReplyFn> reply;
    };

    void route(const nlohmann::json& message, ReplyFn reply);
    void run_command(const std::string& name, const nlohmann::json& args, ReplyFn reply);
    void start_next_command();
    void answer_here(const QueuedCommand& command);
    void answer_from_worker(QueuedCommand command);
    void run_service(const std::string& name, const nlohmann::json& args, ReplyFn reply);
    void dialog_service(const std::string& name, const nlohmann::json& args, ReplyFn reply);
    void window_service(const std::string& name, ReplyFn reply);
    void fs_service(const std::string& name, const nlohmann::json& args, ReplyFn reply);
    void path_service(const std::string& name, const nlohmann::json& args, ReplyFn reply);
    void updater_check(ReplyFn reply);
    void updater_download_and_install(const nlohmann::json& args, ReplyFn reply);

    BridgeSettings settings_;
    Services services_;
    CommandHandler commands_;
    UpdaterCalls updater_calls_;
    std::vector<std::pair<nlohmann::json, ReplyFn>> waiting_;
    // Commands answer one at a time, in the order they came. The SQL commands
    // run on `worker_` meanwhile, so a long statement never stops the window
    // from drawing; their answer is sent from the main thread.
    std::deque<QueuedCommand> queued_;
    std::shared_ptr<ReplyFn> running_;  // the reply of the command on the worker
    std::thread worker_;
    // Offers answered by a check, kept for their download.
    std::map<std::string, app::updater::Update> offers_;
    int next_offer_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The event name that carries progress of one download to the page.
std::string update_progress_event(std::string_view channel);

// The page's view of one download event.
nlohmann::json download_event_json(const app::updater::DownloadEvent& event);

}  // namespace zelvora::platform
