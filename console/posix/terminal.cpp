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
// The writes themselves never wait (below; but where the output cannot be
// opened again), and the reads follow the ppoll's POLLIN.
//
// What terminal_write is given is collected and written at the program's next
// wait: a read of the keyboard, the clock's sleep, a stop and the end (both
// through terminal_restore). Between two waits nobody can see the pieces
// apart, so each wait costs one write (or more, where the collected bytes
// outgrow the buffer or the output takes them in parts).
//
// The writes go to an open file of the program's own: standard output opened
// again at start, through /proc/self/fd/1, with O_NONBLOCK from its open on.
// O_NONBLOCK belongs to an open file, and the one the shell and the keyboard
// share is never given to fcntl: its flags are the shell's at every ending, a
// stop or a kill included, since the program never changes them; its own open
// file the kernel closes with the process.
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
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "console/core/byte_buffer.h"
#include "console/core/screen_size.h"
#include "console/edges/clock.h"
#include "console/posix/codeset.h"
#include "console/posix/terminal_output.h"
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
    int output_fd = STDOUT_FILENO;               // where the writes go: the output's own open file, when it has one
    bool output_write_waits = false;             // a write to output_fd may wait inside write() for room
    ByteBuffer collected_output;                 // written to the output at the next wait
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

// The output's own open file, non-blocking, so that the only wait for room is
// SignalsHeld::wait. A regular file is written as it is: its writes never
// wait, and an open file of its own would keep an offset of its own. Where
// the output cannot be opened again (no /proc, a socket, a terminal the user
// may not open), the writes go to standard output as it is, and may wait
// inside write() for the room past what the ppoll saw.
void open_own_output() {
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) != 0 || S_ISREG(status.st_mode)) {
        return;
    }
    const int own = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) {
        terminal.output_fd = own;
    } else {
        terminal.output_write_waits = true;
    }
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
    open_own_output();
    const sigset_t stop = stop_signal();
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    // Linux's signalfd wakes a wait for the stop and takes nothing (another Unix: kqueue's EVFILT_SIGNAL).
    terminal.stop_signal_fd = signalfd(-1, &stop, SFD_NONBLOCK | SFD_CLOEXEC);
    enter_raw_mode();
    return {terminal.screen_kind, choose_screen_dialect(term), terminal_charset(), terminal_width()};
}

void terminal_restore() {
    write_collected_output();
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

namespace {

// Writes all bytes now, its waits for room through `signals`; see terminal_write.
void write_all(SignalsHeld& signals, std::string_view bytes) {
    while (!bytes.empty() && !terminal.output_gone) {
        pollfd output{terminal.output_fd, POLLOUT, 0};
        if (terminal.output_write_waits) {
            // After a break, as below: only what the output takes now.
            const timespec no_wait{};
            if (signals.wait(output, terminal.break_flag != 0 ? &no_wait : nullptr) <= 0) {
                if (terminal.break_flag != 0) {
                    return;
                }
                continue;
            }
        }
        const ssize_t written = write(terminal.output_fd, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (errno == EAGAIN) {
            // The output is full. After a break nothing more is waited for:
            // the program ends with what went through.
            if (terminal.break_flag != 0) {
                return;
            }
            signals.wait(output, nullptr);
        } else {
            terminal.output_gone = true;
            terminal.break_flag = 1;
        }
    }
}

void write_collected(SignalsHeld& signals) {
    write_all(signals, terminal.collected_output.view());
    terminal.collected_output.clear();
}

}  // namespace

void write_collected_output() {
    if (terminal.collected_output.size() > 0) {
        SignalsHeld signals;
        write_collected(signals);
    }
}

void terminal_write(std::string_view bytes) {
    if (bytes.size() > terminal.collected_output.room()) {
        write_collected_output();
    }
    if (bytes.size() > terminal.collected_output.room()) {
        SignalsHeld signals;
        write_all(signals, bytes);
    } else {
        terminal.collected_output.append(bytes);
    }
}

ReadResult terminal_read(TypedInput& typed, int timeout_ms, Reading /*reading*/) {
    SignalsHeld signals;
    if (terminal.collected_output.size() > 0) {
        write_collected(signals);
    }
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
