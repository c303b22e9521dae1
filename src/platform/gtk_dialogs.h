#pragma once
// Native open/save dialogs and message boxes over the window "main".

#include <gtk/gtk.h>

#include "platform/platform.h"

namespace zelvora::platform {

class GtkDialogs final : public Dialogs {
public:
    explicit GtkDialogs(GtkWindow* const* parent) : parent_(parent) {}

    void open(const OpenDialogOptions& options, Callback<std::vector<std::string>> done) override;
    void save(const SaveDialogOptions& options, Callback<std::optional<std::string>> done) override;
    void message(const std::string& text, const MessageOptions& options, Callback<bool> done) override;
    void ask(const std::string& text, const MessageOptions& options, Callback<bool> done) override;

private:
    void show_message(const std::string& text, const MessageOptions& options, bool question, Callback<bool> done);
    GtkWindow* parent() const { return parent_ ? *parent_ : nullptr; }

    GtkWindow* const* parent_;  // the window may go away; read it at each call
};

}  // namespace zelvora::platform
