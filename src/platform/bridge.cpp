/*
 * Answers the JSON messages the page sends to the native side. A message is checked for depth,
 * shape, sender and token, held back until a command handler is set, then routed to that handler
 * (kind "cmd") or to a shell service (kind "svc"). Commands pass through one queue: the SQL ones
 * run on a worker thread, the others on the calling thread. Updater work runs on detached threads.
 * Those threads do not change bridge state such as running_ or offers_; they post their result to
 * the main thread, where the posted code checks alive before it touches the bridge.
 */
#include "platform/bridge.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "app/file_io.h"
#include "common/utf8.h"
#include "config/capabilities.h"
#include "db/json_values.h"

namespace zelvora::platform {

using nlohmann::json;

namespace {

// Files the page reads whole through the shell's file service.
constexpr std::uint64_t kMaxShellReadBytes = 64ull * 1024 * 1024;

constexpr std::string_view kSenderRefused = "Request refused: only the application's own page may use the bridge";

// A missing key, a value of another type and args that are no object all give an empty string, so
// callers cannot tell an absent argument from an empty one.
std::string text_arg(const json& args, const char* key) {
    if (!args.is_object()) return {};
    const auto it = args.find(key);
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Counts a JSON true only; 1 or "true" reads as false.
bool bool_arg(const json& args, const char* key) {
    if (!args.is_object()) return false;
    const auto it = args.find(key);
    return it != args.end() && it->is_boolean() && it->get<bool>();
}

// Malformed entries are skipped rather than reported, and a filter left without extensions is
// dropped, since it would match nothing.
std::vector<FileFilter> filters_arg(const json& args) {
    std::vector<FileFilter> filters;
    if (!args.is_object() || !args.contains("filters") || !args["filters"].is_array()) return filters;
    for (const auto& item : args["filters"]) {
        if (!item.is_object()) continue;
        FileFilter filter;
        filter.name = text_arg(item, "name");
        if (item.contains("extensions") && item["extensions"].is_array()) {
            for (const auto& ext : item["extensions"]) {
                if (ext.is_string()) filter.extensions.push_back(ext.get<std::string>());
            }
        }
        if (!filter.extensions.empty()) filters.push_back(std::move(filter));
    }
    return filters;
}

MessageKind kind_arg(const json& args) {
    const std::string kind = text_arg(args, "kind");
    if (kind == "warning") return MessageKind::Warning;
    if (kind == "error") return MessageKind::Error;
    return MessageKind::Info;
}

// rid is the handle the page sends back to install this update. Missing notes or date are written
// as null, so the keys are present either way.
std::string describe(const app::updater::Update& update, const std::string& rid) {
    json value = {
        {"rid", rid},
        {"version", update.version},
        {"currentVersion", update.current_version},
        {"body", update.notes ? json(*update.notes) : json(nullptr)},
        {"date", update.date ? json(*update.date) : json(nullptr)},
    };
    return value.dump();
}

}  // namespace

// value_json is inserted as it stands, so it must already be valid JSON; plain text has to be
// dumped first. The 24 spare bytes are the 20 of the wrapper plus the 4 of "null" for an empty
// value.
std::string ok_reply(std::string_view value_json) {
    std::string out;
    out.reserve(value_json.size() + 24);
    out += "{\"ok\":true,\"value\":";
    out += value_json.empty() ? std::string_view("null") : value_json;
    out += "}";
    return out;
}

std::string error_reply(std::string_view text) {
    return json{{"ok", false}, {"error", std::string(text)}}.dump();
}

// Four draws of 32 bits, each padded to 8 hex digits, make 32 characters; buf has a ninth byte for
// the terminator. Without the padding the length would vary with the values drawn.
std::string make_bridge_token() {
    std::random_device device;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char buf[9];
        std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(device()));
        token += buf;
    }
    return token;
}

// The page picks the channel and must listen under the same full name: channel "7" gives
// "zelvora:update-progress:7".
std::string update_progress_event(std::string_view channel) {
    return "zelvora:update-progress:" + std::string(channel);
}

// contentLength is null when the size of the download is not known, so the page must be ready to
// show progress without a total. chunkLength is the value of this one event, to be added up by the
// receiver.
json download_event_json(const app::updater::DownloadEvent& event) {
    using Kind = app::updater::DownloadEvent::Kind;
    switch (event.kind) {
        case Kind::Started:
            return {{"event", "Started"},
                    {"data",
                     {{"contentLength", event.content_length ? json(*event.content_length) : json(nullptr)}}}};
        case Kind::Progress:
            return {{"event", "Progress"}, {"data", {{"chunkLength", event.chunk_length}}}};
        case Kind::Finished:
            return {{"event", "Finished"}};
    }
    return nullptr;
}

// The updater functions are kept as replaceable members, and the updater threads take copies of
// them, so a running thread does not read updater_calls_.
PageBridge::PageBridge(BridgeSettings settings, Services services)
    : settings_(std::move(settings)), services_(services) {
    updater_calls_.check = [](const app::updater::Settings& s) { return app::updater::check(s); };
    updater_calls_.download_and_install = [](const app::updater::Update& u, const app::updater::Settings& s,
                                             const app::updater::DownloadListener& l) {
        return app::updater::download_and_install(u, s, l);
    };
}

// Replays the messages that came in before there was a handler, in order of arrival. They passed
// the token check before they were parked, so they go to route and not through handle again. The
// list is moved to a local first, so a reply that calls back into the bridge cannot disturb the
// loop.
void PageBridge::set_command_handler(CommandHandler handler) {
    commands_ = std::move(handler);
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& [message, reply] : waiting) route(message, std::move(reply));
}

// Each path either calls reply, hands it on or parks it with the message. The checks run from
// cheap to specific, and nothing of the message is acted on before the sender and the token have
// been accepted.
void PageBridge::handle(const std::string& message, bool sender_is_our_page, ReplyFn reply) {
    // Capped before parsing: deep nesting would overflow the stack later on.
    if (db::json_text_nesting_exceeds(message)) {
        reply(error_reply("Malformed bridge message: nesting deeper than " + std::to_string(db::MAX_JSON_DEPTH) +
                          " levels"));
        return;
    }
    // The last argument turns exceptions off: bad JSON comes back as a discarded value, which the
    // next line tests.
    json parsed = json::parse(message, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        reply(error_reply("Malformed bridge message"));
        return;
    }
    // The token is known only to the script injected into our own page's
    // main frame; frames and pages of other origins never see it.
    const auto token = parsed.find("token");
    if (!sender_is_our_page || token == parsed.end() || !token->is_string() ||
        token->get<std::string>() != settings_.token) {
        reply(error_reply(kSenderRefused));
        return;
    }
    // Service calls wait here as well as commands, so the page sees its early requests answered in
    // the order it sent them.
    if (!commands_) {
        waiting_.emplace_back(std::move(parsed), std::move(reply));
        return;
    }
    route(parsed, std::move(reply));
}

void PageBridge::route(const json& message, ReplyFn reply) {
    const std::string kind = text_arg(message, "kind");
    const std::string name = text_arg(message, "name");
    json args = message.contains("args") ? message["args"] : json::object();
    // The page may send args as null or leave it out; both become an empty object.
    if (args.is_null()) args = json::object();
    if (name.empty()) {
        reply(error_reply("Malformed bridge message"));
    } else if (kind == "cmd") {
        run_command(name, args, std::move(reply));
    } else if (kind == "svc") {
        run_service(name, args, std::move(reply));
    } else {
        reply(error_reply("Malformed bridge message"));
    }
}

namespace {

// The commands that only run SQL on the connection (behind its lock) and
// touch nothing of the toolkit: they run off the main thread.
bool runs_off_main_thread(std::string_view name) {
    return name == "db_select" || name == "db_execute" || name == "db_batch_execute" || name == "db_count";
}

// On failure answer.json is inserted as it stands, so the handler must supply its error as JSON
// too, unlike error_reply, which takes plain text and quotes it.
std::string command_reply(const app::Reply& answer) {
    return answer.ok ? ok_reply(answer.json) : "{\"ok\":false,\"error\":" + answer.json + "}";
}

}  // namespace

// The worker uses this and commands_, so it has to end before the members go. An answer it has
// posted but that has not run yet finds alive expired and does nothing; main_thread must therefore
// outlive the bridge.
PageBridge::~PageBridge() {
    if (worker_.joinable()) worker_.join();
}

void PageBridge::run_command(const std::string& name, const json& args, ReplyFn reply) {
    // The reply object is shared so a command that never answers (restart)
    // simply drops it.
    queued_.push_back({name, args, std::make_shared<ReplyFn>(std::move(reply))});
    // While a worker is busy the command just stays in the queue; the worker's posted answer
    // starts the next one.
    if (!running_) start_next_command();
}

// Runs commands in the order they were sent until one goes to the worker. With A, db_select, B
// queued, A is answered here, db_select sets running_ and ends the loop, and B waits until the
// answer of db_select has been delivered. A write followed by a command that reads its result
// therefore keeps its order.
void PageBridge::start_next_command() {
    while (!running_ && !queued_.empty()) {
        QueuedCommand command = std::move(queued_.front());
        queued_.pop_front();
        // Without a main thread object there is no way to hand a result back, so the SQL commands
        // then run here as well.
        if (runs_off_main_thread(command.name) && services_.main_thread != nullptr) {
            answer_from_worker(std::move(command));
        } else {
            answer_here(command);
        }
    }
}

// The callback owns a share of the reply, so a command may answer after this call has returned.
// The queue does not wait for such a late answer.
void PageBridge::answer_here(const QueuedCommand& command) {
    const auto reply = command.reply;
    const auto outcome =
        commands_(command.name, command.args, [reply](app::Reply answer) { (*reply)(command_reply(answer)); });
    // A handler that returns NotHandled must not have answered, because the bridge answers in its
    // place.
    if (outcome == app::Dispatch::NotHandled) (*reply)(error_reply("Command " + command.name + " not found"));
}

// At most one worker runs at a time. running_ doubles as the busy mark: it is set before the
// thread starts and emptied when the posted answer runs, which is what lets the queue go on.
void PageBridge::answer_from_worker(QueuedCommand command) {
    // The reply object stays on the main thread; the worker hands back text.
    running_ = std::move(command.reply);
    // Assigning to a thread that is still joinable would terminate the program. The wait is short,
    // as running_ was empty and so the old thread has only its last steps left.
    if (worker_.joinable()) worker_.join();  // the previous one has posted its answer already
    std::weak_ptr<bool> alive = alive_;
    worker_ = std::thread([this, alive, name = std::move(command.name), args = std::move(command.args)] {
        std::string text;
        try {
            // The callback writes to a local of this thread, so a command named in
            // runs_off_main_thread has to answer before commands_ returns.
            const auto outcome = commands_(name, args, [&text](app::Reply answer) { text = command_reply(answer); });
            if (outcome == app::Dispatch::NotHandled) text = error_reply("Command " + name + " not found");
        } catch (const std::exception& e) {
            // An exception leaving a thread's function would end the whole program, so it becomes
            // an error reply instead.
            text = error_reply("Command " + name + " failed: " + e.what());
        } catch (...) {
            text = error_reply("Command " + name + " failed");
        }
        services_.main_thread->post([this, alive, text = std::move(text)] {
            if (alive.expired()) return;
            // Emptied before the reply and before start_next_command, which would otherwise take
            // the worker for busy and leave the queue standing.
            const auto reply = std::move(running_);
            (*reply)(text);
            start_next_command();
        });
    });
}

void PageBridge::run_service(const std::string& name, const json& args, ReplyFn reply) {
    // Comes before every service, so a new branch below also needs its name allowed in the
    // capabilities, or the page is refused before reaching it.
    if (auto allowed = config::check_capability(settings_.window_label, true, name); !allowed) {
        reply(error_reply(allowed.error()));
        return;
    }
    // Holds reply by reference, so it can be used only in branches that have not moved reply away.
    const auto null_reply = [&reply] { reply(ok_reply("null")); };

    // No list of listeners is kept on this side: events go to the window whether or not the page
    // listens for them.
    if (name == "event:listen" || name == "event:unlisten") {
        null_reply();
    } else if (name == "event:emit" || name == "event:emit_to") {
        // One window: an event for it, or for every window, reaches our page.
        const std::string event = text_arg(args, "event");
        // A plain emit takes the own label as its target and so passes the test below; emit_to
        // must name this window.
        const std::string target = name == "event:emit_to" ? text_arg(args, "target") : settings_.window_label;
        if (event.empty()) {
            reply(error_reply("event name is missing"));
        } else if (target != settings_.window_label) {
            reply(error_reply("window not found: " + target));
        } else {
            const json payload = args.is_object() && args.contains("payload") ? args["payload"] : json(nullptr);
            services_.window->emit(event, payload.dump(-1, ' ', false, json::error_handler_t::replace));
            null_reply();
        }
    } else if (name == "app:name") {
        reply(ok_reply(json(settings_.product_name).dump()));
    } else if (name == "app:version") {
        reply(ok_reply(json(settings_.version).dump()));
    } else if (name == "app:identifier") {
        reply(ok_reply(json(settings_.identifier).dump()));
    } else if (name.starts_with("window:")) {
        window_service(name, std::move(reply));
    } else if (name.starts_with("fs:")) {
        fs_service(name, args, std::move(reply));
    } else if (name.starts_with("path:")) {
        path_service(name, args, std::move(reply));
    } else if (name.starts_with("dialog:")) {
        dialog_service(name, args, std::move(reply));
    } else if (name == "opener:open_url") {
        const std::string url = text_arg(args, "url");
        // The address has to pass the configured check before the opener sees it. The opener
        // reports by text: an empty string means success.
        if (auto ok = config::check_opener_url(url); !ok) {
            reply(error_reply(ok.error()));
        } else if (const std::string error = services_.opener->open(url); !error.empty()) {
            reply(error_reply(error));
        } else {
            null_reply();
        }
    } else if (name == "opener:reveal_item_in_dir") {
        const std::string error = services_.opener->reveal(text_arg(args, "path"));
        error.empty() ? null_reply() : reply(error_reply(error));
    } else if (name == "webview:print") {
        // The page's own window.print() does not reach the toolkit here; the
        // host prints the web view itself (print dialog, A4).
        services_.window->print();
        null_reply();
    } else if (name == "updater:check") {
        updater_check(std::move(reply));
    } else if (name == "updater:download_and_install") {
        updater_download_and_install(args, std::move(reply));
    } else if (name == "notification:is_permission_granted") {
        reply(ok_reply("true"));
    } else if (name == "notification:request_permission" || name == "notification:permission_state") {
        reply(ok_reply("\"granted\""));
    } else if (name == "notification:notify" || name == "notification:show") {
        services_.notifier->notify(text_arg(args, "title"), text_arg(args, "body"));
        null_reply();
    } else if (name == "autostart:enable" || name == "autostart:disable") {
        const std::string error =
            name == "autostart:enable" ? services_.autostart->enable() : services_.autostart->disable();
        error.empty() ? null_reply() : reply(error_reply(error));
    } else if (name == "autostart:is_enabled") {
        reply(ok_reply(services_.autostart->is_enabled() ? "true" : "false"));
    } else {
        // Reached by names that the capability check lets through but that have no branch here.
        reply(error_reply(name + " is not available on this system"));
    }
}

void PageBridge::dialog_service(const std::string& name, const json& args, ReplyFn reply) {
    // Shared so that each dialog callback can hold the reply beyond this call.
    auto shared = std::make_shared<ReplyFn>(std::move(reply));
    if (name == "dialog:open") {
        OpenDialogOptions options;
        options.title = text_arg(args, "title");
        options.default_path = text_arg(args, "defaultPath");
        options.filters = filters_arg(args);
        options.multiple = bool_arg(args, "multiple");
        options.directory = bool_arg(args, "directory");
        // Decides the shape of the answer, not just the dialog: with multiple a single choice is
        // still a list, ["/a/b.txt"], without it the bare string. No path at all gives null in
        // both cases.
        const bool multiple = options.multiple;
        services_.dialogs->open(options, [shared, multiple](std::vector<std::string> paths) {
            json value = nullptr;
            if (!paths.empty()) value = multiple ? json(paths) : json(paths.front());
            (*shared)(ok_reply(value.dump()));
        });
    } else if (name == "dialog:save") {
        SaveDialogOptions options;
        options.title = text_arg(args, "title");
        options.default_path = text_arg(args, "defaultPath");
        options.filters = filters_arg(args);
        services_.dialogs->save(options, [shared](std::optional<std::string> path) {
            (*shared)(ok_reply(path ? json(*path).dump() : "null"));
        });
    } else if (name == "dialog:message") {
        MessageOptions options;
        options.title = text_arg(args, "title");
        options.kind = kind_arg(args);
        options.ok_label = text_arg(args, "okLabel");
        options.cancel_label = text_arg(args, "cancelLabel");
        const std::string text = text_arg(args, "message");
        const auto done = [shared](bool accepted) { (*shared)(ok_reply(accepted ? "true" : "false")); };
        // Only the exact value "ok" selects the plain message; anything else, a missing value
        // included, asks a question. Both answer with true or false through the same callback.
        if (text_arg(args, "buttons") == "ok") {
            services_.dialogs->message(text, options, done);
        } else {
            services_.dialogs->ask(text, options, done);
        }
    } else {
        (*shared)(error_reply(name + " is not available on this system"));
    }
}

void PageBridge::window_service(const std::string& name, ReplyFn reply) {
    if (name == "window:list") {
        reply(ok_reply(json::array({settings_.window_label}).dump()));
        return;
    }
    // Handled ahead of the queries because it acts on the window; everything below only reads one
    // snapshot of its state.
    if (name == "window:toggle_maximize") {
        services_.window->toggle_maximize();
        reply(ok_reply("null"));
        return;
    }
    const WindowState s = services_.window->state();
    const auto size = [](int width, int height) { return json{{"width", width}, {"height", height}}.dump(); };
    const auto position = [](int x, int y) { return json{{"x", x}, {"y", y}}.dump(); };
    // Only the query that matches is evaluated. The lambdas refer to locals of this call, so the
    // map must not outlive it. is_maximizable answers from resizable, and is_minimizable is true
    // whatever the state.
    const std::map<std::string, std::function<std::string()>> queries = {
        {"window:title", [&] { return json(s.title).dump(); }},
        {"window:scale_factor", [&] { return json(s.scale_factor).dump(); }},
        {"window:inner_size", [&] { return size(s.inner_width, s.inner_height); }},
        {"window:outer_size", [&] { return size(s.outer_width, s.outer_height); }},
        {"window:inner_position", [&] { return position(s.inner_x, s.inner_y); }},
        {"window:outer_position", [&] { return position(s.outer_x, s.outer_y); }},
        {"window:is_fullscreen", [&] { return json(s.fullscreen).dump(); }},
        {"window:is_minimized", [&] { return json(s.minimized).dump(); }},
        {"window:is_maximized", [&] { return json(s.maximized).dump(); }},
        {"window:is_focused", [&] { return json(s.focused).dump(); }},
        {"window:is_decorated", [&] { return json(s.decorated).dump(); }},
        {"window:is_resizable", [&] { return json(s.resizable).dump(); }},
        {"window:is_maximizable", [&] { return json(s.resizable).dump(); }},
        {"window:is_minimizable", [&] { return json(true).dump(); }},
        {"window:is_closable", [&] { return json(s.closable).dump(); }},
        {"window:is_visible", [&] { return json(s.visible).dump(); }},
        {"window:is_enabled", [&] { return json(s.enabled).dump(); }},
        {"window:is_always_on_top", [&] { return json(s.always_on_top).dump(); }},
        {"window:theme", [&] { return json(s.dark_theme ? "dark" : "light").dump(); }},
    };
    const auto query = queries.find(name);
    if (query == queries.end()) {
        reply(error_reply(name + " is not available on this system"));
    } else {
        reply(ok_reply(query->second()));
    }
}

void PageBridge::fs_service(const std::string& name, const json& args, ReplyFn reply) {
    namespace fs = std::filesystem;
    const std::string given = text_arg(args, "path");
    // System calls end a path at the first NUL, so the path judged by the check and the path
    // opened would not be the same.
    if (given.find('\0') != std::string::npos) {
        reply(error_reply("forbidden path: the path holds a NUL character"));
        return;
    }
    const fs::path path(given);
    if (auto allowed = config::check_fs_path(name, path, settings_.scope_folders); !allowed) {
        reply(error_reply(allowed.error()));
        return;
    }
    // A link inside a scope folder may point outside it: judge where it leads too.
    std::error_code ec;
    // Resolves links in the part that exists and keeps the rest, so it also works for a folder
    // about to be created: with /scope/link leading to /other, /scope/link/new becomes /other/new
    // and is judged as that. If nothing changes, the first check already covers it.
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (!ec && resolved != path.lexically_normal()) {
        if (auto allowed = config::check_fs_path(name, resolved, settings_.scope_folders); !allowed) {
            // Names the path as the page gave it and does not reveal where the link leads.
            reply(error_reply("forbidden path: " + given));
            return;
        }
    }

    if (name == "fs:exists") {
        // symlink_status does not follow links, so a link whose target is gone still counts as
        // existing.
        reply(ok_reply(fs::exists(fs::symlink_status(path, ec)) ? "true" : "false"));
    } else if (name == "fs:mkdir") {
        // Without recursive the parent has to exist. A folder that is already there is no error in
        // either form, so the page may repeat the call.
        if (bool_arg(args, "recursive")) fs::create_directories(path, ec);
        else fs::create_directory(path, ec);
        ec ? reply(error_reply("failed to create folder " + given + ": " + ec.message())) : reply(ok_reply("null"));
    } else if (name == "fs:read_dir") {
        json entries = json::array();
        // The forms taking ec do not throw. An error halfway ends the loop and leaves ec set, so
        // the page gets an error and not a partial list.
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            // Kept apart from ec, so one entry whose type cannot be read does not end the listing;
            // it appears with all three flags false. A link is reported as isSymlink only,
            // whatever it points to.
            std::error_code type_ec;
            const auto status = it->symlink_status(type_ec);
            entries.push_back({{"name", it->path().filename().string()},
                               {"isDirectory", fs::is_directory(status)},
                               {"isFile", fs::is_regular_file(status)},
                               {"isSymlink", fs::is_symlink(status)}});
        }
        // File names need not be valid UTF-8, on which a plain dump would throw; the replace
        // handler writes U+FFFD for the broken bytes.
        ec ? reply(error_reply("failed to read folder " + given + ": " + ec.message()))
           : reply(ok_reply(entries.dump(-1, ' ', false, json::error_handler_t::replace)));
    } else if (name == "fs:read_text_file" || name == "fs:read_file") {
        auto bytes = app::read_file_bytes(path, nullptr, kMaxShellReadBytes);
        if (!bytes) {
            reply(error_reply("failed to read file " + given + ": " + bytes.error()));
        } else if (name == "fs:read_text_file") {
            // dump throws on broken UTF-8 and a file may hold any bytes, so the text passes
            // through utf8_lossy first.
            reply(ok_reply(json(utf8_lossy(bytes.value())).dump()));
        } else {
            // Bytes travel as a list of numbers, "Hi" as [72,105]. The unsigned type in the loop
            // matters: a signed char would turn byte 255 into -1.
            json values = json::array();
            for (unsigned char byte : bytes.value()) values.push_back(byte);
            reply(ok_reply(values.dump()));
        }
    } else {
        reply(error_reply(name + " is not available on this system"));
    }
}

// Works on the text of paths and opens no file, so the scope folders play no part here. Only
// path:resolve asks the system for something, the current folder.
void PageBridge::path_service(const std::string& name, const json& args, ReplyFn reply) {
    namespace fs = std::filesystem;
    const fs::path path(text_arg(args, "path"));
    const auto text = [&](const fs::path& value) { reply(ok_reply(json(value.string()).dump(-1, ' ', false, json::error_handler_t::replace))); };
    if (name == "path:join" || name == "path:resolve") {
        fs::path joined;
        if (args.is_object() && args.contains("paths") && args["paths"].is_array()) {
            for (const auto& part : args["paths"]) {
                // An absolute part replaces what came before it: "a" and "/b" join to "/b". Parts
                // that are not strings are skipped.
                if (part.is_string()) joined /= part.get<std::string>();
            }
        }
        if (name == "path:resolve") {
            std::error_code ec;
            joined = fs::absolute(joined, ec);
        }
        // Dots are resolved by text alone, without looking at links: "/data" and "../x" give "/x".
        text(joined.lexically_normal());
    } else if (name == "path:normalize") {
        text(path.lexically_normal());
    } else if (name == "path:dirname") {
        text(path.parent_path());
    } else if (name == "path:basename") {
        std::string base = path.filename().string();
        const std::string ext = text_arg(args, "ext");
        // The name must be longer than the ending, so "a.txt" without ".txt" becomes "a", while a
        // file called just ".txt" keeps its name.
        if (!ext.empty() && base.size() > ext.size() && base.ends_with(ext)) base.resize(base.size() - ext.size());
        text(base);
    } else if (name == "path:extname") {
        const std::string ext = path.extension().string();
        // Answers without the dot and with the last extension only: "a.tar.gz" gives "gz". A name
        // such as ".profile" counts as having none and gets the error.
        ext.empty() ? reply(error_reply("the path has no extension")) : text(ext.substr(1));
    } else if (name == "path:is_absolute") {
        reply(ok_reply(path.is_absolute() ? "true" : "false"));
    } else {
        reply(error_reply(name + " is not available on this system"));
    }
}

// The check runs on a detached thread with its own copies of the function and the settings. The
// thread itself does not use the bridge; that happens in the posted part, after alive has shown
// that it still exists. Nobody joins the thread, so main_thread has to outlive it.
void PageBridge::updater_check(ReplyFn reply) {
    auto shared = std::make_shared<ReplyFn>(std::move(reply));
    std::weak_ptr<bool> alive = alive_;
    MainThread* main = services_.main_thread;
    std::thread([this, shared, alive, main, check = updater_calls_.check, settings = settings_.updater] {
        auto result = check(settings);
        main->post([this, shared, alive, result = std::move(result)]() mutable {
            if (alive.expired()) return;
            if (!result) {
                (*shared)(error_reply(result.error()));
            } else if (!result.value()) {
                (*shared)(ok_reply("null"));
            } else {
                // The update stays in offers_ and the page gets a number and a description, so it
                // can install only what a check has found. Counter and map are used on the main
                // thread, hence no lock.
                const std::string rid = std::to_string(next_offer_++);
                offers_[rid] = *result.value();
                (*shared)(ok_reply(describe(*result.value(), rid)));
            }
        });
    }).detach();
}

void PageBridge::updater_download_and_install(const json& args, ReplyFn reply) {
    // An empty or unknown rid is refused. The entry is not removed here, so a failed install can
    // be tried again with the same rid.
    const auto offer = offers_.find(text_arg(args, "rid"));
    if (offer == offers_.end()) {
        reply(error_reply("Unknown update; check for updates again"));
        return;
    }
    const std::string event = update_progress_event(text_arg(args, "channel"));
    auto shared = std::make_shared<ReplyFn>(std::move(reply));
    std::weak_ptr<bool> alive = alive_;
    MainThread* main = services_.main_thread;
    MainWindow* window = services_.window;
    // Takes copies and not this, so the download can go on after the bridge is gone; its events
    // and its answer are then dropped.
    std::thread([shared, alive, main, window, event, update = offer->second,
                 run = updater_calls_.download_and_install, settings = settings_.updater] {
        // Called by the download on its own thread. The event is turned into text there, while
        // emit runs on the main thread. The listener refers to the thread's locals, so it must not
        // be called after run has returned.
        const auto listener = [&](const app::updater::DownloadEvent& e) {
            main->post([alive, window, event, payload = download_event_json(e).dump()] {
                if (!alive.expired()) window->emit(event, payload);
            });
        };
        auto result = run(update, settings, listener);
        main->post([shared, alive, result = std::move(result)] {
            if (alive.expired()) return;
            (*shared)(result ? ok_reply("null") : error_reply(result.error()));
        });
    }).detach();
}

}  // namespace zelvora::platform
