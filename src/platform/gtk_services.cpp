/*
 * Implements small desktop services on GIO and GLib: opening a target with its default
 * application, showing an item in the file manager, keeping an autostart entry, sending
 * notifications and running tasks on the main loop. The opener, enable and disable report failure
 * as text, and an empty string means success. Autostart state lives only in the .desktop file,
 * which enable writes, disable removes and is_enabled reads, all at the place entry_path gives.
 */
#include "platform/gtk_services.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <utility>

#include <glib/gstdio.h>

namespace zelvora::platform {

namespace {

// Consumes the error: the message is copied before the free. Null is accepted and gives a generic
// text.
std::string take_error(GError* error) {
    std::string text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

bool looks_like_uri(const std::string& target) {
    // "c:" style single letters are not schemes; "/path" has none.
    const char* scheme = g_uri_peek_scheme(target.c_str());
    return scheme && std::strlen(scheme) > 1;  // interned, not ours to free
}

}  // namespace

std::string GioOpener::open(const std::string& target) {
    if (target.empty()) return "empty target";
    std::string uri = target;
    if (!looks_like_uri(target)) {
        GFile* file = g_file_new_for_path(target.c_str());
        char* file_uri = g_file_get_uri(file);
        uri = file_uri;
        g_free(file_uri);
        g_object_unref(file);
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return take_error(error);
    return {};
}

std::string GioOpener::reveal(const std::string& path) {
    if (path.empty() || !g_path_is_absolute(path.c_str())) return "not an absolute path: " + path;
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) return "no such file or folder: " + path;
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    GError* error = nullptr;
    bool shown = false;
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        const char* uris[] = {uri, nullptr};
        // Blocks the calling thread for at most 3000 ms. The call consumes the floating
        // parameters; a null reply means failure or timeout and leads to the fallback below.
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
            "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
        if (reply) {
            shown = true;
            g_variant_unref(reply);
        }
        g_object_unref(bus);
    }
    std::string result;
    if (!shown) {
        // No file manager service: open the containing folder instead.
        GFile* parent = g_file_get_parent(file);
        // The root folder has no parent, so it is opened itself.
        char* parent_uri = g_file_get_uri(parent ? parent : file);
        if (!g_app_info_launch_default_for_uri(parent_uri, nullptr, &error)) result = take_error(error);
        g_free(parent_uri);
        if (parent) g_object_unref(parent);
    }
    g_free(uri);
    g_object_unref(file);
    return result;
}

XdgAutostart::XdgAutostart(std::string app_id, std::string display_name, std::string program)
    : app_id_(std::move(app_id)), display_name_(std::move(display_name)), program_(std::move(program)) {}

std::string XdgAutostart::entry_path() const {
    char* path = g_build_filename(g_get_user_config_dir(), "autostart", (app_id_ + ".desktop").c_str(), nullptr);
    std::string out = path;
    g_free(path);
    return out;
}

// Creates the folder if needed and replaces an existing entry, so calling it again is harmless to
// the entry and refreshes the program path.
std::string XdgAutostart::enable() {
    // Exec values have their own quoting; a program path that would need
    // escaping is refused rather than written wrongly.
    if (program_.empty() || program_.find_first_of("\"`$\\\n\r") != std::string::npos) {
        return "the program path cannot be written into an autostart entry";
    }
    const std::string path = entry_path();
    char* folder = g_path_get_dirname(path.c_str());
    const int made = g_mkdir_with_parents(folder, 0700);
    g_free(folder);
    if (made != 0) return std::string("cannot create the autostart folder: ") + g_strerror(errno);
    const std::string entry = "[Desktop Entry]\nType=Application\nName=" + display_name_ + "\nExec=\"" + program_ +
                              "\" --minimized\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    GError* error = nullptr;
    if (!g_file_set_contents(path.c_str(), entry.c_str(), static_cast<gssize>(entry.size()), &error)) {
        return take_error(error);
    }
    return {};
}

std::string XdgAutostart::disable() {
    const std::string path = entry_path();
    // A missing file counts as success, since autostart is then already off.
    if (g_remove(path.c_str()) != 0 && errno != ENOENT) return g_strerror(errno);
    return {};
}

// The file's presence means enabled, unless a line switches it off. Lines are compared whole, so
// "Hidden=true" counts but "Hidden = true" does not.
bool XdgAutostart::is_enabled() const {
    std::ifstream in(entry_path());
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
    }
    return true;
}

void GioNotifier::notify(const std::string& title, const std::string& body) {
    GNotification* notification = g_notification_new(title.c_str());
    if (!body.empty()) g_notification_set_body(notification, body.c_str());
    // With a null id a new notification does not replace an earlier one.
    g_application_send_notification(app_, nullptr, notification);
    g_object_unref(notification);
}

void GlibMainThread::post(std::function<void()> task) {
    // The task moves to the heap because it outlives this call. The destroy function given to GLib
    // deletes it after its single run, or when the source is dropped without running.
    auto* heap = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

std::string running_program_path() {
    // Null if the link cannot be read; the result is then an empty string.
    char* target = g_file_read_link("/proc/self/exe", nullptr);
    std::string out = target ? target : "";
    g_free(target);
    return out;
}

}  // namespace zelvora::platform
