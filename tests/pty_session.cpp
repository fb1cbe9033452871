#include "pty_session.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

std::string program_path(const std::string& name) {
    const char* bin_dir = std::getenv("BIN_DIR");
    return std::string(bin_dir != nullptr ? bin_dir : "build/bin") + "/" + name;
}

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

pid_t fork_in_pty(int& master_fd) {
    termios mode = cooked_mode();
    winsize size{};
    size.ws_row = PtySession::rows;
    size.ws_col = PtySession::columns;
    const pid_t pid = forkpty(&master_fd, nullptr, &mode, &size);
    if (pid < 0) {
        throw std::runtime_error("forkpty failed");
    }
    return pid;
}

pid_t start_in_pty(const std::string& program, int& master_fd, const std::vector<EnvironmentChange>& environment) {
    const pid_t pid = fork_in_pty(master_fd);
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        for (const EnvironmentChange& change : environment) {
            if (change.value != nullptr) {
                setenv(change.name, change.value, 1);
            } else {
                unsetenv(change.name);
            }
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

PtySession::PtySession(const std::string& program, const std::vector<EnvironmentChange>& environment)
    : pid_(start_in_pty(program, master_fd_, environment)) {}

PtySession::~PtySession() {
    if (!exit_code_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(master_fd_);
}

void type_into_pty(int master_fd, std::string_view keys) {
    while (!keys.empty()) {
        const ssize_t written = write(master_fd, keys.data(), keys.size());
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            throw std::runtime_error("write to the pseudo-terminal failed");
        }
        keys.remove_prefix(static_cast<std::size_t>(written));
    }
}

termios pty_mode(int master_fd) {
    termios mode{};
    tcgetattr(master_fd, &mode);
    return mode;
}

void PtySession::type(std::string_view keys) { type_into_pty(master_fd_, keys); }

void PtySession::send_signal(int signal_number) { kill(pid_, signal_number); }

ssize_t PtySession::pump(std::chrono::milliseconds limit) {
    pollfd output{master_fd_, POLLIN, 0};
    if (poll(&output, 1, static_cast<int>(limit.count())) <= 0) {
        return 0;
    }
    char chunk[4096];
    const ssize_t count = read(master_fd_, chunk, sizeof chunk);
    if (count <= 0) {
        return -1;  // EIO: every process has closed the terminal
    }
    output_.append(chunk, static_cast<std::size_t>(count));
    screen_.feed(std::string_view(chunk, static_cast<std::size_t>(count)));
    return count;
}

bool PtySession::wait_until(const std::function<bool(const VtermScreen&)>& condition,
                            std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition(screen_)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms || pump(std::min(left, 50ms)) < 0) {
            return condition(screen_);
        }
    }
    return true;
}

bool PtySession::wait_for_text(std::string_view utf8, std::chrono::milliseconds limit) {
    return wait_until([&](const VtermScreen& screen) { return screen.screen_text().find(utf8) != std::string::npos; },
                      limit);
}

std::optional<int> PtySession::wait_for_exit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exit_code_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        pump(10ms);
    }
    while (pump(0ms) > 0) {
    }
    return exit_code_;
}

void PtySession::read_for(std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (pump(std::max(left, 1ms)) < 0) {
            return;
        }
    }
}

termios PtySession::mode() const { return pty_mode(master_fd_); }
