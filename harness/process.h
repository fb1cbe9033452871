// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The harness's one launcher: a program started with changes to its
// environment and its standard streams where the test wants them, and waited
// for with a time limit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "harness/environment.h"

// A file descriptor of the harness's, closed when the object goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept;
    Descriptor& operator=(Descriptor&& other) noexcept;
    ~Descriptor() { reset(); }

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    void reset();

private:
    int fd_ = -1;
};

// Both ends close-on-exec: a started program gets an end only as one of its standard streams.
struct Pipe {
    Descriptor read_end;
    Descriptor write_end;
};

Pipe make_pipe();

struct Command {
    // The program, a path or a name looked up on PATH, then its arguments.
    std::vector<std::string> arguments;
    std::vector<EnvironmentChange> environment;
};

// Where a started program's standard streams go: descriptors of the
// harness's, or -1 for the harness's own stream.
struct StandardStreams {
    int input = -1;
    int output = -1;
    int errors = -1;
};

// A command with its argument and environment arrays built, so that a forked
// child has only to exec it.
class PreparedCommand {
public:
    explicit PreparedCommand(const Command& command);
    PreparedCommand(const PreparedCommand&) = delete;
    PreparedCommand& operator=(const PreparedCommand&) = delete;

    // In a forked child: puts the standard streams on the descriptors given,
    // gives back the signal mask and SIGPIPE's default, which the harness may
    // have changed, and runs the command; exits with 127 when it cannot.
    [[noreturn]] void exec(const StandardStreams& streams) const;

private:
    std::vector<std::string> arguments_;
    std::vector<std::string> environment_;
    std::vector<char*> argv_;
    std::vector<char*> envp_;
};

// A child process of the harness's. One still running when the object goes
// is ended with SIGTERM and waited for.
class ChildProcess {
public:
    // Takes over the forked child `pid`.
    explicit ChildProcess(pid_t pid);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }

    // Whether it has ended, looking without waiting.
    bool ended();
    // Waits up to `limit` for its end; whether it has ended.
    bool wait_for(std::chrono::milliseconds limit);
    // Waits for its end; the exit code.
    int wait();
    // If it is still running, sends it the signal and waits for its end.
    void end(int signal_number);

    // Once it has ended: its exit code, 128 + the signal's number when a signal killed it.
    int exit_code() const { return exit_code_.value_or(-1); }
    // Once it has ended: the processor time it and the children it waited for used.
    double cpu_seconds() const { return cpu_seconds_; }
    // Once it has ended: the peak resident memory, in KiB, of it or of the largest child it waited for.
    long peak_memory_kib() const { return peak_memory_kib_; }

private:
    bool reap(int options);

    pid_t pid_;
    Descriptor pidfd_;  // readable once the process has ended
    std::optional<int> exit_code_;
    double cpu_seconds_ = 0;
    long peak_memory_kib_ = 0;
};

// The state letter /proc shows for the process: R running, S sleeping, T stopped, Z ended...; '?' when there is none.
char process_state(pid_t pid);
// The process's parent, as /proc shows it; -1 when there is no such process.
pid_t parent_process(pid_t pid);
// Whether the process is `ancestor` or was started by it, or by one of its descendants.
bool descends_from(pid_t pid, pid_t ancestor);

// Starts the command in a child process with its standard streams as given.
ChildProcess start_process(const Command& command, const StandardStreams& streams = {});
