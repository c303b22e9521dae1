#pragma once
// The desktop layer's narrow interface. Nothing here names a toolkit type, so
// the page bridge and its routing stay plain C++ and another toolkit could
// implement the same pieces.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zelvora::platform {

// Runs the desktop program: single instance, the window "main", the page
// bridge, until the application ends. Answers the process exit status.
int run_desktop(int argc, char** argv);

// Answers from asynchronous services come back on the main thread.
template <class T>
using Callback = std::function<void(T)>;

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot, "*" for any
};

struct OpenDialogOptions {
    std::string title;
    std::string default_path;
    std::vector<FileFilter> filters;
    bool multiple = false;
    bool directory = false;
};

struct SaveDialogOptions {
    std::string title;
    std::string default_path;  // a file name, or a full path
    std::vector<FileFilter> filters;
};

enum class MessageKind { Info, Warning, Error };

struct MessageOptions {
    std::string title;
    MessageKind kind = MessageKind::Info;
    std::string ok_label;
    std::string cancel_label;
};

// Native dialogs; each callback runs once, after the user closed the dialog.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Chosen paths; empty when cancelled.
    virtual void open(const OpenDialogOptions& options, Callback<std::vector<std::string>> done) = 0;
    // The chosen path, or nothing when cancelled.
    virtual void save(const SaveDialogOptions& options, Callback<std::optional<std::string>> done) = 0;
    virtual void message(const std::string& text, const MessageOptions& options, Callback<bool> done) = 0;
    // true when the user accepted.
    virtual void ask(const std::string& text, const MessageOptions& options, Callback<bool> done) = 0;
};

// Hands URLs, files and folders to the system's handlers.
class Opener {
public:
    virtual ~Opener() = default;
    // An empty answer means success; otherwise the reason of the failure.
    virtual std::string open(const std::string& target) = 0;
    virtual std::string reveal(const std::string& path) = 0;
};

// What the window is like now; sizes and positions in device pixels.
struct WindowState {
    std::string title;
    int inner_width = 0, inner_height = 0, outer_width = 0, outer_height = 0;
    int inner_x = 0, inner_y = 0, outer_x = 0, outer_y = 0;
    double scale_factor = 1;
    bool maximized = false, minimized = false, fullscreen = false, focused = false, visible = false;
    bool decorated = true, resizable = true, closable = true, always_on_top = false, enabled = true;
    bool dark_theme = false;
};

// The window "main" and its page.
class MainWindow {
public:
    virtual ~MainWindow() = default;
    virtual WindowState state() const = 0;
    virtual void toggle_maximize() = 0;
    // Delivers an event to every listener of the page; payload is JSON text.
    virtual void emit(const std::string& event, const std::string& payload_json) = 0;
    // Focus, un-minimise, show.
    virtual void present() = 0;
    // Prints the page on A4.
    virtual void print() = 0;
};

// Start at login: an entry the desktop reads when the user logs in.
class Autostart {
public:
    virtual ~Autostart() = default;
    virtual std::string enable() = 0;  // empty on success, else the reason
    virtual std::string disable() = 0;
    virtual bool is_enabled() const = 0;
};

class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void notify(const std::string& title, const std::string& body) = 0;
};

// Runs work on the main thread from any thread.
class MainThread {
public:
    virtual ~MainThread() = default;
    virtual void post(std::function<void()> task) = 0;
};

// Everything the page bridge needs from the toolkit.
struct Services {
    Dialogs* dialogs = nullptr;
    Opener* opener = nullptr;
    MainWindow* window = nullptr;
    Autostart* autostart = nullptr;
    Notifier* notifier = nullptr;
    MainThread* main_thread = nullptr;
};

}  // namespace zelvora::platform
