/*
 * Starts a program as a child process with files in place of its three standard streams, waits for
 * it to end and hands back its exit status and what it wrote. The requests are written to a file
 * before the start, so a full pipe can block neither side. replies() then parses the captured
 * output, one JSON value a line.
 */
#include "ipc_driver_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <sstream>

#include <gtest/gtest.h>

#include "app_test_support.h"

extern char** environ;

namespace zelvora::app::testing {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<json> DriverRun::replies() const {
    std::vector<json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

DriverRun run_driver(const TempDir& dir, const fs::path& program, const std::string& xdg_data_home,
                     const std::vector<std::string>& requests, std::vector<std::string> extra_args) {
    std::string input;
    for (const auto& request : requests) input += request + "\n";
    write_bytes(dir / "stdin.txt", input);

    std::vector<std::string> env_text;
    // Inherited XDG_DATA_HOME entries are dropped, so the one added below is the only one the
    // child sees.
    for (char** e = environ; *e; ++e) {
        if (!std::string_view(*e).starts_with("XDG_DATA_HOME=")) env_text.emplace_back(*e);
    }
    env_text.push_back("XDG_DATA_HOME=" + xdg_data_home);
    std::vector<char*> envp;
    // envp points into the strings of env_text, which must not grow or change after this loop.
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string program_text = program.string();
    std::vector<char*> argv = {program_text.data()};
    for (auto& a : extra_args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (dir / "stdin.txt").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program_text.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    DriverRun run;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program_text;
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives 128 plus the signal number, so SIGKILL (9) reads as 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_file(dir / "stdout.txt");
    run.err = read_file(dir / "stderr.txt");
    return run;
}

std::string request(const std::string& cmd, const json& args) { return json{{"cmd", cmd}, {"args", args}}.dump(); }

}  // namespace zelvora::app::testing
