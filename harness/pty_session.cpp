// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Runs a program in a pseudo-terminal (forkpty), led by itself or by a
// shell's part played by a forked copy of the test.
#include "harness/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "harness/wait.h"

namespace {

// Output is read in slices of this at the most, so that a wait also sees what
// changes without output (the mode, the process's state) soon enough.
constexpr std::chrono::milliseconds read_slice{10};

std::vector<EnvironmentChange> with_terminal_type(const std::vector<EnvironmentChange>& environment) {
    std::vector<EnvironmentChange> changes = {{"TERM", "xterm-256color"}};
    changes.insert(changes.end(), environment.begin(), environment.end());
    return changes;
}

StreamFlags own_stream_flags() {
    StreamFlags flags{};
    for (int fd = 0; fd < static_cast<int>(flags.size()); ++fd) {
        flags[static_cast<std::size_t>(fd)] = fcntl(fd, F_GETFL);
    }
    return flags;
}

// The shell's part, in the forked copy of this test that leads the terminal's
// session: starts the program as a job in the terminal's foreground, passes a
// hang-up on to it as an interactive shell does, and ends with its exit code.
// It reports the job's pid and its standard streams' flags first, and their
// flags again once the job has ended.
[[noreturn]] void run_as_shell(const PreparedCommand& command, const StandardStreams& streams, int report_fd,
                               char hang_up_passed_on) {
    sigset_t awaited;
    sigemptyset(&awaited);
    sigaddset(&awaited, SIGHUP);
    sigaddset(&awaited, SIGCHLD);
    sigprocmask(SIG_BLOCK, &awaited, nullptr);
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        // Only the foreground group may set the mode; the job takes the foreground first.
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDOUT_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        command.exec(streams);
    }
    const StreamFlags before = own_stream_flags();
    write(report_fd, &job, sizeof job);
    write(report_fd, &before, sizeof before);
    int status = 0;
    while (waitpid(job, &status, WNOHANG) != job) {
        int signal_number = 0;
        sigwait(&awaited, &signal_number);
        if (signal_number == SIGHUP) {
            kill(job, SIGHUP);
            write(report_fd, &hang_up_passed_on, 1);
        }
    }
    const StreamFlags after = own_stream_flags();
    write(report_fd, &after, sizeof after);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace

termios cooked_mode() {
    termios mode{};
    mode.c_iflag = ICRNL | IXON | BRKINT | IUTF8;
    mode.c_oflag = OPOST | ONLCR;
    mode.c_cflag = CS8 | CREAD | HUPCL;
    mode.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
    mode.c_cc[VINTR] = 003;
    mode.c_cc[VQUIT] = 034;
    mode.c_cc[VERASE] = 0177;
    mode.c_cc[VKILL] = 025;
    mode.c_cc[VEOF] = 004;
    mode.c_cc[VSUSP] = 032;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    cfsetispeed(&mode, B38400);
    cfsetospeed(&mode, B38400);
    return mode;
}

bool same_mode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

PtySession::PtySession(const std::string& program, const std::vector<EnvironmentChange>& environment,
                       SessionLeader leader, Keyboard keyboard)
    : PtySession(std::vector<std::string>{program}, environment, leader, keyboard) {}

PtySession::PtySession(const std::vector<std::string>& arguments, const std::vector<EnvironmentChange>& environment,
                       SessionLeader leader, Keyboard keyboard) {
    const PreparedCommand command({arguments, with_terminal_type(environment)});
    const Descriptor no_input(keyboard == Keyboard::at_end ? open("/dev/null", O_RDONLY | O_CLOEXEC) : -1);
    const StandardStreams streams{.input = no_input.get()};
    Pipe report = leader == SessionLeader::shell ? make_pipe() : Pipe{};
    termios mode = cooked_mode();
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    int master_fd = -1;
    const pid_t pid = forkpty(&master_fd, nullptr, &mode, &size);
    if (pid < 0) {
        throw std::runtime_error("forkpty failed");
    }
    if (pid == 0) {
        if (leader == SessionLeader::shell) {
            run_as_shell(command, streams, report.write_end.get(), hang_up_passed_on);
        }
        command.exec(streams);
    }
    master_ = Descriptor(master_fd);
    leader_.emplace(pid);
    reader_.collect(master_, output_);
    program_pid_ = pid;
    if (leader == SessionLeader::shell) {
        report.write_end.reset();
        report_ = std::move(report.read_end);
        if (!read_report(&program_pid_, sizeof program_pid_) ||
            !read_report(&stream_flags_before_, sizeof stream_flags_before_)) {
            throw std::runtime_error("the shell did not start the job");
        }
    }
}

PtySession::~PtySession() {
    if (!leader_->ended() && program_pid_ != leader_->pid()) {
        kill(program_pid_, SIGKILL);
    }
    leader_->end(SIGKILL);
}

bool PtySession::read_report(void* into, std::size_t size) {
    pollfd report{report_.get(), POLLIN, 0};
    return poll(&report, 1, static_cast<int>(default_limit.count())) == 1 &&
           read(report_.get(), into, size) == static_cast<ssize_t>(size);
}

void PtySession::type(std::string_view keys) {
    while (!keys.empty()) {
        const ssize_t written = write(master_.get(), keys.data(), keys.size());
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            throw std::runtime_error("write to the pseudo-terminal failed");
        }
        keys.remove_prefix(static_cast<std::size_t>(written));
    }
}

// To the program's process group, as a shell's `kill %1` and `fg` send it; the program leads it.
void PtySession::send_signal(int signal_number) { kill(-program_pid_, signal_number); }

bool PtySession::close_terminal() {
    master_.reset();
    char report = 0;
    return !report_.is_open() || (read_report(&report, 1) && report == hang_up_passed_on);
}

void PtySession::read_output(std::chrono::milliseconds limit) { reader_.pump(std::min(limit, read_slice)); }

bool PtySession::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    return ::wait_until(limit, condition, [&](std::chrono::milliseconds left) { read_output(left); });
}

void PtySession::resize(int columns) {
    screen();
    screen_.resize(rows, columns);
    winsize size{};
    size.ws_row = rows;
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_.get(), TIOCSWINSZ, &size);
}

bool PtySession::wait_for_text(std::string_view utf8, std::chrono::milliseconds limit) {
    return wait_until([&] { return screen().screen_text().find(utf8) != std::string::npos; }, limit);
}

bool PtySession::wait_for_line(std::string_view utf8, std::chrono::milliseconds limit) {
    return wait_until(
        [&] {
            const VtermScreen& shown = screen();
            return shown.cursor_column() == 0 && shown.cursor_row() > 0 &&
                   shown.row_text(shown.cursor_row() - 1) == utf8;
        },
        limit);
}

std::optional<int> PtySession::wait_for_exit(std::chrono::milliseconds limit) {
    const bool ended = ::wait_until(
        limit, [&] { return leader_->ended(); },
        [&](std::chrono::milliseconds left) {
            // With the terminal closed by every process, the end is due: wait for it, not for output.
            if (reader_.open()) {
                read_output(left);
            } else {
                leader_->wait_for(left);
            }
        });
    if (!ended) {
        return std::nullopt;
    }
    while (reader_.pump(std::chrono::milliseconds::zero()) > 0) {
    }
    return leader_->exit_code();
}

std::optional<int> PtySession::wait_for_exit_unread(std::chrono::milliseconds limit) {
    if (!leader_->wait_for(limit)) {
        return std::nullopt;
    }
    return leader_->exit_code();
}

void PtySession::read_for(std::chrono::milliseconds duration) {
    ::wait_until(
        duration, [] { return false; }, [&](std::chrono::milliseconds left) { reader_.pump(left); });
}

std::optional<StreamFlags> PtySession::stream_flags_after_end() {
    StreamFlags after{};
    if (!report_.is_open() || !leader_->ended() || !read_report(&after, sizeof after)) {
        return std::nullopt;
    }
    return after;
}

// The "flags:" line of /proc/PID/fdinfo/N, in octal, with the descriptor's own close-on-exec taken out.
std::optional<StreamFlags> PtySession::stream_flags_now() const {
    StreamFlags flags{};
    for (std::size_t fd = 0; fd < flags.size(); ++fd) {
        std::ifstream info("/proc/" + std::to_string(leader_->pid()) + "/fdinfo/" + std::to_string(fd));
        std::string name;
        std::string value;
        while (info >> name >> value && name != "flags:") {
        }
        if (name != "flags:") {
            return std::nullopt;
        }
        flags[fd] = static_cast<int>(std::stol(value, nullptr, 8)) & ~O_CLOEXEC;
    }
    return flags;
}

bool PtySession::stopped() const { return process_state(program_pid_) == 'T'; }

termios PtySession::mode() const {
    termios mode{};
    tcgetattr(master_.get(), &mode);
    return mode;
}

const VtermScreen& PtySession::screen() const {
    screen_.feed(std::string_view(output_).substr(fed_to_screen_));
    fed_to_screen_ = output_.size();
    return screen_;
}
