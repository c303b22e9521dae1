#pragma once
// Single instance where no session bus exists: a lock file in the runtime
// folder, and a socket beside it through which a second launch asks the
// running one to show its window.

#include <functional>
#include <string>

#include <gio/gio.h>

namespace zelvora::platform {

class InstanceLock {
public:
    // Takes the lock under `folder` for `app_id`; `on_activate` runs in the
    // owner (main loop) whenever another launch knocks.
    InstanceLock(const std::string& folder, const std::string& app_id, std::function<void()> on_activate);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool owned() const { return fd_ >= 0; }
    // For a launch that does not own the lock: wakes the owner.
    void knock() const;
    // Gives ownership up (restart): the socket closes and the lock is free.
    void release();

private:
    std::string lock_path_;
    std::string socket_path_;
    std::function<void()> on_activate_;
    int fd_ = -1;
    GSocketService* service_ = nullptr;
};

}  // namespace zelvora::platform
