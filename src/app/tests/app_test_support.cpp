#include "app_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string_view>

#include "app/app_setup.h"

extern char** environ;

namespace zelvora::app::testing {
namespace fs = std::filesystem;

std::unique_ptr<AppState> make_state(const TempDir& dir) {
    auto state = setup_app(SetupLocations{std::nullopt, dir / "user"});
    if (!state) throw std::runtime_error("set-up failed: " + state.error());
    return std::move(state).value();
}

Answer call(const std::string& name, const nlohmann::json& args, AppState& state, AppHandle& app) {
    Answer answer;
    answer.dispatch = dispatch_command(name, args, state, app, [&](Reply reply) {
        ++answer.replies;
        answer.ok = reply.ok;
        answer.value = nlohmann::json::parse(reply.json);
    });
    return answer;
}

void write_bytes(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    testing_support::write_file(file, bytes);
}

std::vector<std::string> backup_files(const fs::path& dir, const std::string& part) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.ends_with(".sqlite") && name.find(part) != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

std::vector<nlohmann::json> IpcRun::replies() const {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

IpcRun run_ipc(const TempDir& dir, const std::string& data_home, const std::vector<std::string>& requests) {
    std::string input;
    for (const auto& request : requests) input += request + "\n";
    write_bytes(dir / "ipc-stdin.txt", input);

    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
        if (!std::string_view(*e).starts_with("XDG_DATA_HOME=")) env_text.emplace_back(*e);
    }
    env_text.push_back("XDG_DATA_HOME=" + data_home);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string program = (fs::path(ZELVORA_BINARY_DIR) / "zelvora-ipc").string();
    std::string no_copy = "--no-startup-backup";
    char* argv[] = {program.data(), no_copy.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (dir / "ipc-stdin.txt").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "ipc-stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "ipc-stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    IpcRun run;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_file(dir / "ipc-stdout.txt");
    run.err = read_file(dir / "ipc-stderr.txt");
    return run;
}

std::string ipc_request(const std::string& cmd, const nlohmann::json& args) {
    return nlohmann::json{{"cmd", cmd}, {"args", args}}.dump();
}

}  // namespace zelvora::app::testing
