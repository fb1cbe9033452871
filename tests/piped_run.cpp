// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
#include "piped_run.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void make_pipe(int fds[2]) {
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
}

}  // namespace

PipedRun run_with_pipes(const std::string& program, std::string_view input, const std::vector<std::string>& environment,
                        const std::function<void(pid_t)>& while_running) {
    int to_child[2];
    int from_child[2];
    int errors_from_child[2];
    make_pipe(to_child);
    make_pipe(from_child);
    make_pipe(errors_from_child);
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        dup2(to_child[0], STDIN_FILENO);
        dup2(from_child[1], STDOUT_FILENO);
        dup2(errors_from_child[1], STDERR_FILENO);
        for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1], errors_from_child[0], errors_from_child[1]}) {
            close(fd);
        }
        for (const std::string& entry : environment) {
            putenv(const_cast<char*>(entry.c_str()));
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    close(errors_from_child[1]);
    signal(SIGPIPE, SIG_IGN);
    if (while_running) {
        while_running(pid);
    }

    PipedRun run;
    int input_fd = to_child[1];
    if (input.empty()) {
        close(input_fd);
        input_fd = -1;
    }
    pollfd fds[3] = {{from_child[0], POLLIN, 0}, {errors_from_child[0], POLLIN, 0}, {input_fd, POLLOUT, 0}};
    std::string* sinks[2] = {&run.output, &run.errors};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (poll(fds, 3, -1) < 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && fds[i].revents != 0) {
                char chunk[4096];
                const ssize_t count = read(fds[i].fd, chunk, sizeof chunk);
                if (count > 0) {
                    sinks[i]->append(chunk, static_cast<std::size_t>(count));
                } else if (count == 0 || errno != EINTR) {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                }
            }
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            const ssize_t written = write(fds[2].fd, input.data(), input.size());
            if (written > 0) {
                input.remove_prefix(static_cast<std::size_t>(written));
            }
            if (input.empty() || (written < 0 && errno != EINTR && errno != EAGAIN)) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    if (fds[2].fd >= 0) {
        close(fds[2].fd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}
