/*
 * Decides which launch of the program is the running one, by a lock on a file, and lets later
 * launches wake it through a Unix socket. The constructor tries the lock first and serves the
 * socket only once it holds it; otherwise owned() stays false and the caller can knock(). A knock
 * carries no data: the connection alone is the signal. release(), which the destructor also calls,
 * undoes both parts.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>

namespace zelvora::platform {

InstanceLock::InstanceLock(const std::string& folder, const std::string& app_id, std::function<void()> on_activate)
    : on_activate_(std::move(on_activate)) {
    g_mkdir_with_parents(folder.c_str(), 0700);
    lock_path_ = folder + "/" + app_id + ".lock";
    socket_path_ = folder + "/" + app_id + ".sock";
    int fd = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror(("cannot open " + lock_path_).c_str());
        return;  // not owned: this launch behaves as a second one
    }
    // LOCK_NB makes a second launch fail at once instead of waiting for the first to end. The
    // kernel drops the lock when the owner's process dies, so files left after a crash do not
    // block the next launch.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    // We hold the lock, so any socket file left behind is stale.
    g_unlink(socket_path_.c_str());
    service_ = g_socket_service_new();
    GSocketAddress* address = g_unix_socket_address_new(socket_path_.c_str());
    GError* error = nullptr;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service_), address, G_SOCKET_TYPE_STREAM,
                                       G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error)) {
        std::fprintf(stderr, "Second launches cannot reach this one: %s\n", error->message);
        g_error_free(error);
    }
    g_object_unref(address);
    g_signal_connect(service_, "incoming",
                     G_CALLBACK(+[](GSocketService*, GSocketConnection*, GObject*, gpointer self) -> gboolean {
                         auto* lock = static_cast<InstanceLock*>(self);
                         if (lock->on_activate_) lock->on_activate_();
                         return TRUE;
                     }),
                     this);
    g_socket_service_start(service_);
}

InstanceLock::~InstanceLock() { release(); }

void InstanceLock::knock() const {
    GSocketClient* client = g_socket_client_new();
    GSocketAddress* address = g_unix_socket_address_new(socket_path_.c_str());
    if (GSocketConnection* connection =
            g_socket_client_connect(client, G_SOCKET_CONNECTABLE(address), nullptr, nullptr)) {
        g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
        g_object_unref(connection);
    }
    g_object_unref(address);
    g_object_unref(client);
}

void InstanceLock::release() {
    // Each part resets its member, so the destructor does nothing more after an explicit
    // release().
    if (service_) {
        g_socket_service_stop(service_);
        g_socket_listener_close(G_SOCKET_LISTENER(service_));
        g_object_unref(service_);
        service_ = nullptr;
        // The socket file goes while the lock is still held: once the lock is free, a new owner
        // may have bound the same path, and this would delete its socket.
        g_unlink(socket_path_.c_str());
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace zelvora::platform
