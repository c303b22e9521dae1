/*
 * Starts gio as a child process, collects its standard error through a pipe and turns its exit
 * status into a bool and an error text. The parent closes its own write end before reading, since
 * otherwise the read loop would never see end of file. It drains the pipe before it waits, so a
 * child with much to say cannot block on a full pipe.
 */
#include "app/system_open.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "app/file_io.h"

extern char** environ;

namespace zelvora::app {
namespace {

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

bool open_with_gio(const std::string& target, std::string& error) {
    int pipe_fds[2];
    // Close-on-exec drops both pipe ends in the child; the copy that dup2 puts on standard error
    // stays open.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        error = os_error_text(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child must not read our input or write into our output.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);

    // After "--" a target starting with a dash is still taken as an operand. Strings are used
    // because argv needs writable characters.
    std::string program = "gio", verb = "open", end_of_options = "--", argument = target;
    char* argv[] = {program.data(), verb.data(), end_of_options.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "gio", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    // posix_spawnp returns the error number itself and does not report through errno.
    if (spawned != 0) {
        ::close(pipe_fds[0]);
        error = os_error_text(spawned);
        return false;
    }

    std::string messages;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n > 0) {
            // Past the cap the loop still reads but discards. The size is tested before appending,
            // so at most 16383 + 4096 = 20479 bytes are kept.
            if (messages.size() < 16384) messages.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipe_fds[0]);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    error = trimmed(messages);
    // A silent failure still gets a text, from the exit status or the signal.
    if (error.empty()) {
        error = WIFEXITED(status) ? "gio open ended with status " + std::to_string(WEXITSTATUS(status))
                                  : std::string("gio open was stopped by a signal");
    }
    return false;
}

}  // namespace zelvora::app
