// Headless driver: runs the real set-up, then reads one JSON request a line,
// {"cmd": "...", "args": {...}}, and writes one reply a line,
// {"ok":true,"value":...} or {"ok":false,"error":"..."}.
//
// Options: --no-startup-backup skips the automatic copy 3 s after start.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "app/app_setup.h"
#include "app/app_state.h"
#include "app/dispatcher.h"
#include "app/system_open.h"
#include "db/json_values.h"

namespace {

using zelvora::app::AppState;

class DriverHandle final : public zelvora::app::AppHandle {
public:
    void exit(int code) override { exit_code_ = code; }
    void restart() override { restart_ = true; }
    std::vector<std::filesystem::path> resource_dirs() const override {
        return zelvora::app::default_resource_dirs();
    }
    bool open_with_system(const std::string& target, std::string& error) override {
        return zelvora::app::open_with_gio(target, error);
    }

    int exit_code() const { return exit_code_; }
    bool restart_requested() const { return restart_; }

private:
    int exit_code_ = -1;
    bool restart_ = false;
};

void write_reply(bool ok, std::string_view json_text) {
    const std::string_view head = ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"error\":";
    std::fwrite(head.data(), 1, head.size(), stdout);
    std::fwrite(json_text.data(), 1, json_text.size(), stdout);
    std::fwrite("}\n", 1, 2, stdout);
    std::fflush(stdout);
}

void write_error(const std::string& text) {
    write_reply(false, nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Waits for a copy in progress (it holds the connection lock) so no half-written
// backup is left behind, closes the connection while still holding the lock
// (so the write-ahead log is folded back), then ends at once: the start-up
// thread may still be asleep and must never wake to a closed connection.
[[noreturn]] void end_process(AppState& state, int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    if (auto guard = state.db->lock()) sqlite3_close(guard.value().handle());
    std::_Exit(code);
}

// Starts the program afresh with the same arguments. When the input is a file,
// the new process goes on with the request after this one; from a pipe, what
// was already read ahead is lost, so a restart should be the last request.
[[noreturn]] void restart_process(AppState& state, char** argv, off_t consumed_input) {
    std::fflush(stdout);
    (void)::lseek(STDIN_FILENO, consumed_input, SEEK_SET);
    auto guard = state.db->lock();
    ::execv("/proc/self/exe", argv);
    std::fprintf(stderr, "zelvora-ipc: restart failed: %s\n", std::strerror(errno));
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    bool startup_backup = true;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--no-startup-backup") startup_backup = false;
    }

    auto setup = zelvora::app::setup_app();
    if (!setup) {
        std::fprintf(stderr, "Zelvora set-up failed: %s\n", setup.error().c_str());
        return 101;
    }
    AppState& state = *setup.value();
    if (startup_backup) zelvora::app::start_startup_backup(state);

    static char output_buffer[1 << 20];
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    std::ios::sync_with_stdio(false);

    DriverHandle app;
    std::string line;
    off_t consumed = 0;
    while (std::getline(std::cin, line)) {
        consumed += static_cast<off_t>(line.size()) + 1;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // Capped before parsing: deep nesting would overflow the stack later on.
        if (zelvora::db::json_text_nesting_exceeds(line)) {
            write_error("Invalid request: nesting deeper than " + std::to_string(zelvora::db::MAX_JSON_DEPTH) +
                        " levels");
            continue;
        }
        const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
        if (request.is_discarded() || !request.is_object()) {
            write_error("Invalid request: expected one JSON object per line");
            continue;
        }
        const auto cmd = request.find("cmd");
        if (cmd == request.end() || !cmd->is_string()) {
            write_error("Invalid request: \"cmd\" must be a string");
            continue;
        }
        const auto found_args = request.find("args");
        static const nlohmann::json no_args = nlohmann::json::object();
        const nlohmann::json& args = found_args == request.end() ? no_args : *found_args;
        const std::string& name = cmd->get_ref<const std::string&>();

        const auto outcome = zelvora::app::dispatch_command(
            name, args, state, app, [](zelvora::app::Reply reply) { write_reply(reply.ok, reply.json); });
        if (outcome == zelvora::app::Dispatch::NotHandled) write_error("Command " + name + " not found");
        if (app.restart_requested()) restart_process(state, argv, consumed);
        if (app.exit_code() >= 0) end_process(state, app.exit_code());
    }
    end_process(state, 0);
}
