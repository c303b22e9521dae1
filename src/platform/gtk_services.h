#pragma once
// Small desktop services over GIO: the opener, start at login,
// notifications and posting work to the main loop.

#include <string>

#include <gio/gio.h>

#include "platform/platform.h"

namespace zelvora::platform {

class GioOpener final : public Opener {
public:
    // URLs go to their scheme's handler; paths to the handler of their type.
    std::string open(const std::string& target) override;
    // Shows the item selected in the file manager, or opens its folder.
    std::string reveal(const std::string& path) override;
};

// An XDG autostart entry; nothing in the program enables it by itself.
class XdgAutostart final : public Autostart {
public:
    XdgAutostart(std::string app_id, std::string display_name, std::string program);
    std::string enable() override;
    std::string disable() override;
    bool is_enabled() const override;
    std::string entry_path() const;

private:
    std::string app_id_;
    std::string display_name_;
    std::string program_;
};

class GioNotifier final : public Notifier {
public:
    explicit GioNotifier(GApplication* app) : app_(app) {}
    void notify(const std::string& title, const std::string& body) override;

private:
    GApplication* app_;
};

class GlibMainThread final : public MainThread {
public:
    void post(std::function<void()> task) override;
};

// Where the running program file is.
std::string running_program_path();

}  // namespace zelvora::platform
