// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The terminal edge on Linux: termios, the signals, and reads and writes on
// standard input and output. The program's mode is raw mode (no echo, no line
// buffering, the terminal's signal keys kept; no output processing unless the
// screen is plain), set on standard input's terminal, else on standard
// output's. A break is SIGINT, SIGTERM, SIGHUP or SIGQUIT; a stop is Ctrl+Z's
// SIGTSTP, kept blocked and waiting in the kernel until terminal_stop lets it
// in; SIGWINCH tells of a new width. The screen kind comes from whether
// standard output is a terminal, TERM and NO_COLOR; the character set is the
// locale's, in codeset.cpp.
//
// Every wait, for a key or for room at the output, is a ppoll with the handled
// signals blocked everywhere else: a signal that comes after the flags were
// looked at stays pending until the ppoll, which lets it in atomically and
// returns at once, so no break is missed for a wait that started too late.
// The writes themselves never wait (below), and the reads follow the ppoll's POLLIN.
#include "console/edges/terminal.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <span>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include "console/core/screen_size.h"
#include "console/edges/clock.h"
#include "console/posix/codeset.h"
#include "console/posix/timespec.h"

namespace console {

namespace {

constexpr int read_chunk_bytes = 256;

// All the edge's state: the signal handlers set its flags, everything else
// happens outside them.
struct TerminalState {
    volatile sig_atomic_t break_flag = 0;        // a break signal came, or the output went away
    volatile sig_atomic_t resume_flag = 0;       // SIGCONT: going on after a stop, ours or another's
    volatile sig_atomic_t resize_flag = 0;       // the window's size changed, or may have while stopped
    int stop_signal_fd = -1;                     // readable while a SIGTSTP waits, blocked: the wake-up for it
    int tty_fd = -1;                             // the terminal whose mode we change; -1: none
    termios saved_mode{};                        // its mode as the program found it
    bool raw_mode_set = false;                   // the program's mode is in force on tty_fd
    ScreenKind screen_kind = ScreenKind::plain;  // decided at start, for the whole run
    bool output_gone = false;                    // a write failed for good: later bytes are dropped
};
TerminalState terminal;

void on_break(int) { terminal.break_flag = 1; }
void on_resume(int) { terminal.resume_flag = 1; }
void on_resize(int) { terminal.resize_flag = 1; }

// Each signal the edge handles, with its handler: SIGINT, SIGTERM, SIGHUP and
// SIGQUIT are a break. SIGTSTP has none: it stays blocked (below).
struct SignalHandler {
    int signal_number;
    void (*handler)(int);
};
constexpr SignalHandler signal_handlers[] = {
    {SIGINT, on_break},  {SIGTERM, on_break},  {SIGHUP, on_break},
    {SIGQUIT, on_break}, {SIGCONT, on_resume}, {SIGWINCH, on_resize},
};

void install_handler(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait for a key must end at once
    sigaction(signal_number, &action, nullptr);
}

sigset_t handled_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const SignalHandler& handled : signal_handlers) {
        sigaddset(&set, handled.signal_number);
    }
    return set;
}

// While it lives, the handled signals are blocked but inside wait(), which lets
// them in while it waits and returns when one came (its flag then set).
class SignalsHeld {
public:
    SignalsHeld() {
        const sigset_t handled = handled_signals();
        sigprocmask(SIG_BLOCK, &handled, &mask_outside_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &mask_outside_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

    // Waits for the descriptors' events, a signal or the time limit (none: no limit); ppoll's result.
    int wait(std::span<pollfd> descriptors, const timespec* limit) {
        return ppoll(descriptors.data(), descriptors.size(), limit, &mask_outside_);
    }
    int wait(pollfd& descriptor, const timespec* limit) { return wait(std::span(&descriptor, 1), limit); }

private:
    sigset_t mask_outside_;
};

// One write that takes what the output can take now and never waits, so that
// the only wait for room is SignalsHeld::wait. O_NONBLOCK belongs to the open
// file, which the shell and the keyboard may share, so it is on for this one
// call only (and left as it was when a parent had set it).
ssize_t write_without_waiting(std::string_view bytes) {
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    const bool set_here =
        flags >= 0 && (flags & O_NONBLOCK) == 0 && fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0;
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    const int write_error = errno;
    if (set_here) {
        fcntl(STDOUT_FILENO, F_SETFL, flags);
    }
    errno = write_error;
    return written;
}

void enter_raw_mode() {
    if (terminal.tty_fd < 0) {
        return;
    }
    termios raw = terminal.saved_mode;
    raw.c_iflag &= ~tcflag_t{ICRNL | INLCR | IGNCR | IXON | ISTRIP};
    // A plain screen's bare line feeds need the output processing.
    if (terminal.screen_kind != ScreenKind::plain) {
        raw.c_oflag &= ~tcflag_t{OPOST};
    }
    raw.c_lflag &= ~tcflag_t{ECHO | ICANON | IEXTEN};
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSANOW, not TCSAFLUSH: keys typed ahead before start are answers too.
    terminal.raw_mode_set = tcsetattr(terminal.tty_fd, TCSANOW, &raw) == 0;
}

sigset_t stop_signal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    return set;
}

// A stop asked for and not yet carried out. The kernel drops a waiting SIGTSTP
// for a SIGCONT that comes after it, so that this is false again once the stop
// has been taken back, however close together the two came.
bool stop_waiting() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGTSTP) == 1;
}

std::optional<std::string_view> environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string_view>(value) : std::nullopt;
}

}  // namespace

TerminalStart terminal_start() {
    const std::optional<std::string_view> term = environment_value("TERM");
    terminal.screen_kind =
        choose_screen_kind(isatty(STDOUT_FILENO) == 1 && term_takes_sequences(term), environment_value("NO_COLOR"));
    if (isatty(STDIN_FILENO)) {
        terminal.tty_fd = STDIN_FILENO;
    } else if (isatty(STDOUT_FILENO)) {
        terminal.tty_fd = STDOUT_FILENO;
    }
    if (terminal.tty_fd >= 0 && tcgetattr(terminal.tty_fd, &terminal.saved_mode) != 0) {
        terminal.tty_fd = -1;
    }
    for (const SignalHandler& handled : signal_handlers) {
        install_handler(handled.signal_number, handled.handler);
    }
    // A closed output shows up as a failed write, handled there.
    signal(SIGPIPE, SIG_IGN);
    const sigset_t stop = stop_signal();
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    // Linux's signalfd wakes a wait for the stop and takes nothing (another Unix: kqueue's EVFILT_SIGNAL).
    terminal.stop_signal_fd = signalfd(-1, &stop, SFD_NONBLOCK | SFD_CLOEXEC);
    enter_raw_mode();
    return {terminal.screen_kind, choose_screen_dialect(term), terminal_charset(), terminal_width()};
}

void terminal_restore() {
    if (terminal.raw_mode_set) {
        tcsetattr(terminal.tty_fd, TCSANOW, &terminal.saved_mode);
        terminal.raw_mode_set = false;
    }
}

// Stops with SIGTSTP's own action, as the shell expects: the SIGTSTP that asked
// for the stop is let in, and takes effect here; SIGCONT goes on from here. One
// that a SIGCONT has taken back meanwhile is no longer there to let in.
void terminal_stop() {
    terminal_restore();
    const sigset_t stop = stop_signal();
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    terminal.resume_flag = 0;
    enter_raw_mode();
    terminal.resize_flag = 1;
}

int terminal_width() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return pc_screen_columns;
}

bool terminal_resized() {
    if (terminal.resize_flag == 0) {
        return false;
    }
    terminal.resize_flag = 0;
    return true;
}

bool break_requested() { return terminal.break_flag != 0; }

void terminal_write(std::string_view bytes) {
    SignalsHeld signals;
    while (!bytes.empty() && !terminal.output_gone) {
        const ssize_t written = write_without_waiting(bytes);
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (errno == EAGAIN) {
            // The output is full. After a break nothing more is waited for:
            // the program ends with what went through.
            if (terminal.break_flag != 0) {
                return;
            }
            pollfd output{STDOUT_FILENO, POLLOUT, 0};
            signals.wait(output, nullptr);
        } else {
            terminal.output_gone = true;
            terminal.break_flag = 1;
        }
    }
}

ReadResult terminal_read(TypedInput& typed, int timeout_ms, Reading /*reading*/) {
    SignalsHeld signals;
    const std::chrono::nanoseconds deadline = monotonic_now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (terminal.break_flag != 0) {
            return ReadResult::interrupted;
        }
        if (stop_waiting()) {
            return ReadResult::stop_requested;
        }
        if (terminal.resume_flag != 0) {
            // Going on after a stop that was not ours: the shell may have reset the mode.
            terminal.resume_flag = 0;
            enter_raw_mode();
            terminal.resize_flag = 1;
        }
        timespec wait{};
        timespec* wait_limit = nullptr;
        if (timeout_ms >= 0) {
            const std::chrono::nanoseconds left = deadline - monotonic_now();
            if (left <= std::chrono::nanoseconds::zero()) {
                return ReadResult::timed_out;
            }
            wait = timespec_of(left);
            wait_limit = &wait;
        }
        pollfd keyboard_and_stop[] = {{STDIN_FILENO, POLLIN, 0}, {terminal.stop_signal_fd, POLLIN, 0}};
        const int ready = signals.wait(keyboard_and_stop, wait_limit);
        if (ready < 0 || (ready > 0 && keyboard_and_stop[0].revents == 0)) {
            continue;  // a signal or a stop: looked at above
        }
        if (ready == 0) {
            return ReadResult::timed_out;
        }
        char chunk[read_chunk_bytes];
        const ssize_t count = read(STDIN_FILENO, chunk, sizeof chunk);
        if (count > 0) {
            typed.bytes.append(std::string_view(chunk, static_cast<std::size_t>(count)));
            return ReadResult::bytes;
        }
        if (count == 0 || errno != EAGAIN) {
            return ReadResult::end_of_input;  // end of a pipe, or the terminal hung up
        }
    }
}

// Only a keyboard that is a terminal holds keys to drop; a pipe's are the script's.
void terminal_discard_input() {
    if (terminal.tty_fd == STDIN_FILENO) {
        tcflush(STDIN_FILENO, TCIFLUSH);
    }
}

}  // namespace console
