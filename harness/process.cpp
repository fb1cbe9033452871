// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The harness's one launcher: fork, the standard streams put in place, exec;
// and the wait for the child's end.
#include "harness/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

#include "harness/read_file.h"

Descriptor::Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void Descriptor::reset() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

Pipe make_pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    return {Descriptor(fds[0]), Descriptor(fds[1])};
}

PreparedCommand::PreparedCommand(const Command& command)
    : arguments_(command.arguments), environment_(environment_with(command.environment)) {
    for (std::string& argument : arguments_) {
        argv_.push_back(argument.data());
    }
    argv_.push_back(nullptr);
    for (std::string& entry : environment_) {
        envp_.push_back(entry.data());
    }
    envp_.push_back(nullptr);
}

void PreparedCommand::exec(const StandardStreams& streams) const {
    const int targets[] = {streams.input, streams.output, streams.errors};
    for (int stream = 0; stream < 3; ++stream) {
        // dup2 onto a descriptor of its own number would leave it close-on-exec.
        const int target = targets[stream];
        if (target >= 0 && (target == stream ? fcntl(stream, F_SETFD, 0) : dup2(target, stream)) < 0) {
            _exit(127);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    execvpe(argv_[0], argv_.data(), envp_.data());
    _exit(127);
}

// Through syscall(2): Debian 12's <sys/pidfd.h> declares pidfd_open without C linkage.
ChildProcess::ChildProcess(pid_t pid) : pid_(pid), pidfd_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {
    if (!pidfd_.is_open()) {
        throw std::runtime_error("pidfd_open failed");
    }
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::move(other.pidfd_)),
      exit_code_(other.exit_code_),
      cpu_seconds_(other.cpu_seconds_),
      peak_memory_kib_(other.peak_memory_kib_) {}

ChildProcess::~ChildProcess() { end(SIGTERM); }

bool ChildProcess::reap(int options) {
    if (exit_code_ || pid_ < 0) {
        return true;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid_, &status, options, &usage) != pid_) {
        return false;
    }
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    cpu_seconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    peak_memory_kib_ = usage.ru_maxrss;
    return true;
}

bool ChildProcess::ended() { return reap(WNOHANG); }

bool ChildProcess::wait_for(std::chrono::milliseconds limit) {
    if (ended()) {
        return true;
    }
    pollfd end{pidfd_.get(), POLLIN, 0};
    poll(&end, 1, static_cast<int>(limit.count()));
    return ended();
}

int ChildProcess::wait() {
    reap(0);
    return exit_code();
}

void ChildProcess::end(int signal_number) {
    if (!ended()) {
        kill(pid_, signal_number);
        reap(0);
    }
}

namespace {

// The fields of /proc/PID/stat after the command name, which is in parentheses; empty when there is no such process.
std::string stat_after_name(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && name_end + 2 < stat.size() ? stat.substr(name_end + 2) : std::string();
}

}  // namespace

char process_state(pid_t pid) {
    const std::string fields = stat_after_name(pid);
    return fields.empty() ? '?' : fields[0];
}

// The parent is the number after the state letter.
pid_t parent_process(pid_t pid) {
    const std::string fields = stat_after_name(pid);
    return fields.size() > 2 ? static_cast<pid_t>(std::strtol(fields.c_str() + 2, nullptr, 10)) : -1;
}

bool descends_from(pid_t pid, pid_t ancestor) {
    while (pid > 1 && pid != ancestor) {
        pid = parent_process(pid);
    }
    return pid == ancestor;
}

ChildProcess start_process(const Command& command, const StandardStreams& streams) {
    const PreparedCommand prepared(command);
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        prepared.exec(streams);
    }
    return ChildProcess(pid);
}
