/*
 * Supplies what the updater tests need from outside: signed material and a server to download
 * from. TestSigner turns one key pair and an identifier into the text of key and signature files,
 * either plain or wrapped once more in base64 as settings and manifests carry them. TestHttpServer
 * listens from its constructor on, and its thread answers from routes that the test may add
 * meanwhile; a mutex guards the routes and the log of requested paths. Register a route before the
 * client asks for it, as an unknown path gets a 404.
 */
#pragma once
// Test helpers for the update facility: minisign keys made at run time, and
// a small HTTP server on 127.0.0.1 running on its own thread.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <openssl/evp.h>

#include "app/updater_minisign.h"
#include "common/tests/test_keys.h"

namespace zelvora::app::updater::testing {

using testing_support::to_base64;

inline std::string as_text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline std::vector<std::uint8_t> as_bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Writes minisign key and signature files with a key pair made for one test.
class TestSigner {
public:
    explicit TestSigner(KeyId key_id) : key_id_(key_id) {}

    const KeyId& key_id() const { return key_id_; }

    // The key line is base64 of "Ed", the 8 identifier bytes and the raw public key. The
    // identifier also appears in the comment, in its printed form.
    std::string public_key_file() const {
        const auto raw = key_.public_key();
        std::string line = "Ed";
        line.append(key_id_.begin(), key_id_.end());
        line.append(raw.begin(), raw.end());
        return "untrusted comment: minisign public key " + key_id_text(key_id_) + "\n" + to_base64(line) + "\n";
    }

    // The setting form: base64 of the whole public-key file.
    std::string public_key_setting() const { return to_base64(public_key_file()); }

    struct SignOptions {
        bool prehashed = true;
        // As the release process writes it: the package's file name and version.
        std::string trusted_comment = "timestamp:1767225600\tfile:zelvora-1.4.0\tversion:1.4.0";
        std::optional<KeyId> claimed_key_id;  // written instead of the real identifier
    };

    // Builds the four lines of a minisign signature file. With prehashed the 64-byte BLAKE2b
    // digest is signed and the line is marked "ED"; otherwise the data itself is signed and the
    // mark is "Ed". Mark and signed message must agree, or verification fails.
    std::string signature_file(std::string_view data, const SignOptions& options) const {
        std::string message(data);
        if (options.prehashed) {
            unsigned char digest[64];
            unsigned int length = 0;
            EVP_Digest(data.data(), data.size(), digest, &length, EVP_blake2b512(), nullptr);
            message.assign(reinterpret_cast<const char*>(digest), length);
        }
        std::string signature = key_.sign(message);
        KeyId id = options.claimed_key_id.value_or(key_id_);
        std::string line = options.prehashed ? "ED" : "Ed";
        line.append(id.begin(), id.end());
        line += signature;
        // Covers the raw signature followed by the comment text, without the "trusted comment: "
        // prefix. This ties the comment to this one signature.
        std::string global = key_.sign(signature + options.trusted_comment);
        return "untrusted comment: signature from minisign secret key\n" + to_base64(line) +
               "\ntrusted comment: " + options.trusted_comment + "\n" + to_base64(global) + "\n";
    }

    std::string signature_file(std::string_view data) const { return signature_file(data, SignOptions{}); }

    // As release manifests carry it.
    std::string manifest_signature(std::string_view data) const { return to_base64(signature_file(data)); }

private:
    KeyId key_id_;
    testing_support::TestEd25519Key key_;
};

// Answers GET requests from a fixed table of paths, one connection at a time.
class TestHttpServer {
public:
    struct Response {
        int status = 200;
        std::string body;
        bool send_length = true;  // otherwise the body ends when the connection closes
        // Has an effect only while send_length is true. Announcing 100 for a body of 10 bytes
        // makes the client see a download that breaks off.
        std::optional<std::uint64_t> announced_length = std::nullopt;  // sent instead of the body's real length
    };

    // Port 0 lets the system choose a free port, and getsockname then reads which one it was. The
    // socket listens before the constructor returns, so a client may connect at once and waits in
    // the backlog until the thread accepts it.
    TestHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("test server cannot listen");
        port_ = ntohs(address.sin_port);
        // Started last, because serve uses the listener and the thread must not see a
        // half-prepared server.
        thread_ = std::thread([this] { serve(); });
    }

    // The order matters: the flag ends the loop, join waits for an answer in progress and for at
    // most one 50 ms poll, and only then is the listener closed, when the thread no longer uses
    // it.
    ~TestHttpServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    // The running thread holds this, so the object must stay at its address. Deleting the copies
    // also rules out moves.
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // May be called while the server runs; a second call for the same path replaces the response.
    void route(const std::string& path, Response response) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(response);
    }

    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

    // Returns a copy in order of arrival, with repeated paths and those answered by 404 included.
    std::vector<std::string> requested_paths() const {
        std::lock_guard lock(mutex_);
        return requested_;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            // Waits at most 50 ms so that stop_ is looked at again even when no client comes.
            if (::poll(&waiting, 1, 50) <= 0) continue;
            int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            answer(client);
            ::close(client);
        }
    }

    void answer(int client) {
        std::string request;
        char buffer[4096];
        // The request head may arrive in several pieces, so read on until its closing blank line.
        // A client that hangs up earlier gets no answer.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        // For "GET /a HTTP/1.1" the path starts at 4 and the next blank is at 6, which gives "/a".
        // A query string would stay part of the path.
        std::size_t path_start = request.find(' ') + 1;
        std::string path = request.substr(path_start, request.find(' ', path_start) - path_start);

        Response response{404, "not here", true};
        {
            // Held only to log the path and copy the response. Sending happens without the lock,
            // so a slow client does not block route or requested_paths, and the path is logged
            // before the client can see any reply.
            std::lock_guard lock(mutex_);
            requested_.push_back(path);
            if (auto it = routes_.find(path); it != routes_.end()) response = it->second;
        }
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                           (response.status == 200 ? "OK" : "Not Found") + "\r\nConnection: close\r\n";
        if (response.send_length)
            head += "Content-Length: " + std::to_string(response.announced_length.value_or(response.body.size())) + "\r\n";
        head += "\r\n";
        send_all(client, head);
        // Several writes, so the client sees the body in more than one chunk.
        constexpr std::size_t piece = 8192;
        // A body of 20000 bytes goes out as 8192, 8192 and 3616; an empty body sends nothing after
        // the head.
        for (std::size_t at = 0; at < response.body.size(); at += piece)
            if (!send_all(client, std::string_view(response.body).substr(at, piece))) return;
    }

    static bool send_all(int client, std::string_view data) {
        while (!data.empty()) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
            // closed by the client into an error return, where SIGPIPE would end the test process.
            ssize_t n = ::send(client, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    // Atomic because the destructor sets it while the server thread reads it without the mutex.
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::map<std::string, Response> routes_;
    std::vector<std::string> requested_;
    std::thread thread_;
};

// A local port with nothing listening on it.
inline std::uint16_t closed_port() {
    // Binds to port 0, notes the port chosen and closes the socket again. Nothing reserves the
    // port afterwards, so use it promptly.
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(s);
    return ntohs(address.sin_port);
}

}  // namespace zelvora::app::updater::testing
