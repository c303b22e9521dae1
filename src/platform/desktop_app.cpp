// The desktop program: one GtkApplication instance per user session, the
// window "main", the set-up step and the page bridge wired together.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "app/app_setup.h"
#include "app/app_state.h"
#include "app/dispatcher.h"
#include "config/app_config.h"
#include "platform/bridge.h"
#include "platform/gtk_dialogs.h"
#include "platform/gtk_services.h"
#include "platform/gtk_window.h"
#include "platform/instance_lock.h"
#include "platform/platform.h"

namespace zelvora::platform {

namespace {

// Exit status when the display cannot be opened, the application cannot be registered or set-up
// fails.
constexpr int kFailureStatus = 101;

// The folders the page's read-only file services may look in.
config::ScopeFolders scope_folders() {
    // Each folder is filled in only when its lookup gives one. GLib returns null for a special
    // folder the user has not configured, so those fields keep their defaults.
    config::ScopeFolders folders;
    const auto where = app::current_setup_locations();
    if (where.user_app_dir) folders.app_data = where.user_app_dir.value();
    if (const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)) folders.documents = documents;
    if (const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) folders.downloads = downloads;
    if (const char* home = g_get_home_dir()) folders.home = home;
    if (where.program_dir) folders.resources = *where.program_dir / "resources";
    if (const char* home = g_get_home_dir()) folders.programs = std::filesystem::path(home) / ".local" / "bin";
    return folders;
}

// Owns the window, the services and the bridge, and is the AppHandle that commands act on. Control
// goes from run() through the activate signal to start(), and comes back to run() once quit_soon()
// has ended the main loop.
class DesktopApp final : public app::AppHandle {
public:
    DesktopApp(config::AppContext context, std::vector<std::string> args, bool automation)
        : context_(std::move(context)),
          args_(std::move(args)),
          automation_(automation),
          // Taken now: once an update has replaced the file, the running
          // image no longer names it.
          program_path_(running_program_path()) {}

    int run() {
        const std::string id(context_.config.identifier);
        app_ = gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
        g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);
        // Losing the bus name (after a restart hands it over) must not quit us.
        g_signal_connect(app_, "name-lost", G_CALLBACK(+[](GApplication*, gpointer) -> gboolean { return TRUE; }),
                         nullptr);

        GError* error = nullptr;
        // Registering before g_application_run makes it known here whether another instance owns
        // the name and whether there is a session bus; the next test needs both answers.
        if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
            std::fprintf(stderr, "error while running Zelvora: %s\n", error->message);
            g_error_free(error);
            g_object_unref(app_);
            return kFailureStatus;
        }
        // A remote instance goes on to g_application_run, which passes the activation to the first
        // one. Only a process that is neither remote nor connected to a bus creates the lock.
        if (!g_application_get_is_remote(G_APPLICATION(app_)) && !g_application_get_dbus_connection(G_APPLICATION(app_))) {
            // No session bus: the lock file decides who runs.
            lock_ = std::make_unique<InstanceLock>(g_get_user_runtime_dir(), id, [this] { on_second_instance(); });
            // Another process holds the lock: knock and leave with 0, since a second start is no
            // error.
            if (!lock_->owned()) {
                lock_->knock();
                g_object_unref(app_);
                return 0;
            }
        }
        // GApplication would reject options it does not know ("--minimized");
        // the program reads none, so it gets the program name only.
        char* argv0[] = {args_.empty() ? const_cast<char*>("zelvora") : args_.front().data(), nullptr};
        const int status = g_application_run(G_APPLICATION(app_), 1, argv0);
        // The window goes while app_ is still referenced; the application object is released last.
        window_.reset();
        if (lock_) lock_->release();
        g_object_unref(app_);
        // A code left in exit_code_ wins over GLib's status. Status 1 with exit_code_ 0 gives 1;
        // status 1 with exit_code_ 101 gives 101.
        return status != 0 && exit_code_ == 0 ? status : exit_code_;
    }

    // AppHandle
    void exit(int code) override {
        // Only records the code and returns; the loop ends later. With two calls the last code
        // counts, although quitting is scheduled once.
        exit_code_ = code;
        quit_soon();
    }

    void restart() override {
        // Must precede the spawn, or the new process could find the name or lock still taken and
        // leave again.
        release_single_instance();
        std::vector<std::string> args = args_;
        // Swaps in the path recorded at start and keeps the other arguments: {"zelvora",
        // "--minimized"} becomes {"/opt/z/zelvora", "--minimized"} for that path. If the path is
        // unknown, the original arguments are used as they are.
        if (!program_path_.empty()) {
            if (args.empty()) args.emplace_back();
            args.front() = program_path_;
        }
        // These pointers refer into args, so args must not change until the spawn has returned.
        // GLib needs the closing null.
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        GError* error = nullptr;
        if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
            std::fprintf(stderr, "Could not restart Zelvora: %s\n", error->message);
            g_error_free(error);
            return;
        }
        // Reached only when the new process was started; after a failed spawn this one keeps
        // running.
        exit(0);
    }

    std::vector<std::filesystem::path> resource_dirs() const override { return app::default_resource_dirs(); }

    bool open_with_system(const std::string& target, std::string& error) override {
        // The opener answers with an error text, and an empty one means success.
        error = opener_.open(target);
        return error.empty();
    }

private:
    static void on_activate(GApplication*, gpointer self_ptr) {
        auto* self = static_cast<DesktopApp*>(self_ptr);
        // Activation comes from our own start and from later launches. The first builds the
        // window, later ones raise it, and one that arrives while quitting without a window does
        // nothing.
        if (self->window_) {
            self->on_second_instance();
        } else if (!self->quitting_) {
            self->start();
        }
    }

    void on_second_instance() {
        if (window_) window_->present();
    }

    void start() {
        // Needs at least one configured window; the first is the one used.
        const config::WindowConfig& window_config = context_.config.windows.front();
        WindowOptions options;
        options.window = window_config;
        options.icon = context_.default_window_icon;
        options.bridge_token = make_bridge_token();
        options.product_name = context_.config.product_name;
        options.version = context_.config.version;
        options.automation = automation_;
        window_ = std::make_unique<GtkMainWindow>(app_, options, opener_);
        // dialogs_ holds the address of this member, so setting it here gives the dialogs their
        // parent window.
        window_gtk_ = window_->gtk_window();

        autostart_ = std::make_unique<XdgAutostart>(context_.config.identifier, std::string(config::kProductNameLatin),
                                                    program_path_);
        notifier_ = std::make_unique<GioNotifier>(G_APPLICATION(app_));
        // Plain pointers without ownership: the objects are members and must outlive the bridge's
        // use of them.
        Services services;
        services.dialogs = &dialogs_;
        services.opener = &opener_;
        services.window = window_.get();
        services.autostart = autostart_.get();
        services.notifier = notifier_.get();
        services.main_thread = &main_thread_;

        BridgeSettings settings;
        // Window and bridge must share one token; a second make_bridge_token() call would give the
        // bridge a different one.
        settings.token = options.bridge_token;
        settings.window_label = window_config.label;
        settings.product_name = context_.config.product_name;
        settings.version = context_.config.version;
        settings.identifier = context_.config.identifier;
        settings.updater.endpoints = context_.config.updater.endpoints;
        settings.updater.allow_plain_http = context_.config.updater.allow_plain_http;
        settings.updater.public_key = context_.config.updater.public_key;
        settings.updater.current_version = context_.config.version;
        settings.scope_folders = scope_folders();
        bridge_ = std::make_unique<PageBridge>(std::move(settings), services);
        // The bridge needs the window as a service and the window needs the bridge, so they are
        // joined here, before the page loads and can post messages.
        window_->set_bridge(bridge_.get());

        // The page starts loading first; its requests wait until set-up answered.
        window_->show_and_load();
        auto state = app::setup_app();
        if (!state) {
            std::fprintf(stderr, "Zelvora could not be set up: %s\n", state.error().c_str());
            // start() runs inside the main loop and cannot return a status, so it leaves the code
            // for run() to return.
            exit_code_ = kFailureStatus;
            quit_soon();
            return;
        }
        // Never freed: the start-up backup thread may still use it at exit.
        state_ = std::move(state).value().release();
        app::start_startup_backup(*state_);
        // Lets the waiting commands through, so state_ must be set by now: the handler
        // dereferences it on each call.
        bridge_->set_command_handler([this](std::string_view name, const nlohmann::json& args,
                                            const std::function<void(app::Reply)>& respond) {
            return app::dispatch_command(name, args, *state_, *this, respond);
        });
    }

    void quit_soon() {
        // The flag keeps a second request from queuing another callback and stops a late
        // activation from calling start().
        if (quitting_) return;
        quitting_ = true;
        // Runs from the idle loop, so a command or start() that asked to quit has returned before
        // its window is destroyed.
        g_idle_add(
            [](gpointer self_ptr) -> gboolean {
                auto* self = static_cast<DesktopApp*>(self_ptr);
                if (self->window_) self->window_->destroy();
                // Cleared right after the destroy, so that dialogs_ no longer sees a dead parent.
                self->window_gtk_ = nullptr;
                g_application_quit(G_APPLICATION(self->app_));
                return G_SOURCE_REMOVE;
            },
            this);
    }

    // A restarted program must become the running instance, not knock on us.
    void release_single_instance() {
        if (lock_) {
            lock_->release();
            return;
        }
        GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_));
        if (!bus) return;
        GError* error = nullptr;
        // Synchronous because the name must be free before restart() spawns. A failure is only
        // reported, and the restart goes on.
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
            g_variant_new("(s)", context_.config.identifier.c_str()), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
            -1, nullptr, &error);
        if (reply) {
            g_variant_unref(reply);
        } else {
            std::fprintf(stderr, "Could not release the application name: %s\n", error->message);
            g_error_free(error);
        }
    }

    config::AppContext context_;
    std::vector<std::string> args_;
    bool automation_ = false;
    std::string program_path_;
    GtkApplication* app_ = nullptr;
    std::unique_ptr<InstanceLock> lock_;
    GtkWindow* window_gtk_ = nullptr;
    GioOpener opener_;
    GtkDialogs dialogs_{&window_gtk_};
    GlibMainThread main_thread_;
    std::unique_ptr<XdgAutostart> autostart_;
    std::unique_ptr<GioNotifier> notifier_;
    std::unique_ptr<GtkMainWindow> window_;
    // Declared after the services, so it is destroyed before autostart_, notifier_ and dialogs_,
    // which a command still running may need.
    std::unique_ptr<PageBridge> bridge_;
    app::AppState* state_ = nullptr;
    int exit_code_ = 0;
    bool quitting_ = false;
};

}  // namespace

int run_desktop(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    bool automation = false;
#ifdef ZELVORA_AUTOMATION
    // Without ZELVORA_AUTOMATION the flag stays false and the argument has no effect here.
    for (const auto& arg : args) automation = automation || arg == "--automation";
#endif
    config::AppContext context = config::build_app_context_or_exit();
    g_set_prgname("zelvora");
    g_set_application_name(context.config.product_name.c_str());
    // Unlike gtk_init, this returns false when no display opens, which leaves room for our own
    // message and status.
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "error while running Zelvora: cannot open the display\n");
        return kFailureStatus;
    }
    DesktopApp app(std::move(context), std::move(args), automation);
    return app.run();
}

}  // namespace zelvora::platform
