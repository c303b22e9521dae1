#pragma once
// What a command may ask of the running application. The desktop layer
// implements it over its window; the headless driver with plain process calls.

#include <filesystem>
#include <string>
#include <vector>

namespace zelvora::app {

class AppHandle {
public:
    virtual ~AppHandle() = default;

    // Ends the process with this status once the caller returns to the loop.
    virtual void exit(int code) = 0;
    // Starts a fresh process of the program, then ends this one.
    virtual void restart() = 0;
    // Folders searched, in order, for shipped resources (help, scenario).
    virtual std::vector<std::filesystem::path> resource_dirs() const = 0;
    // Opens a file, folder or URL with the system's handler; on failure
    // answers false and fills `error` with the reason.
    virtual bool open_with_system(const std::string& target, std::string& error) = 0;
};

}  // namespace zelvora::app
