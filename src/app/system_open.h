#pragma once
// Opening a URL, file or folder with the desktop's handler from a program
// without a window: runs "gio open" (no shell involved) and waits for it, so
// a launch failure is reported with gio's own message.

#include <string>

namespace zelvora::app {

// Answers true when the handler was launched; otherwise false and `error`.
bool open_with_gio(const std::string& target, std::string& error);

}  // namespace zelvora::app
