#include "console/terminal.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iconv.h>
#include <langinfo.h>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "console/core/terminal_modes.h"
#include "console/linux/codeset.h"

namespace console {

namespace {

constexpr int default_width_columns = 80;
constexpr int read_chunk_bytes = 256;
constexpr int break_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t break_flag = 0;
volatile sig_atomic_t suspend_flag = 0;
volatile sig_atomic_t resume_flag = 0;
volatile sig_atomic_t resize_flag = 0;

// The terminal whose mode we change: the keyboard's, else the screen's.
int tty_fd = -1;
termios saved_mode{};
bool raw_mode_set = false;
// The screen's modes: asked for by the program, and in force now.
bool screen_modes_wanted = false;
bool screen_modes_set = false;
bool output_gone = false;

void on_break(int) { break_flag = 1; }
void on_suspend(int) { suspend_flag = 1; }
void on_resume(int) { resume_flag = 1; }
void on_resize(int) { resize_flag = 1; }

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
    for (int signal_number : break_signals) {
        sigaddset(&set, signal_number);
    }
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    sigaddset(&set, SIGWINCH);
    return set;
}

void enter_raw_mode() {
    if (tty_fd < 0) {
        return;
    }
    termios raw = saved_mode;
    raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    if (screen_kind() != ScreenKind::plain) {
        raw.c_oflag &= ~OPOST;
    }
    raw.c_lflag &= ~(ECHO | ICANON | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSANOW, not TCSAFLUSH: keys typed ahead before start are answers too.
    raw_mode_set = tcsetattr(tty_fd, TCSANOW, &raw) == 0;
}

// The screen's side of the program's mode, once asked for and again on
// resuming from Ctrl+Z; saving the user's Alt setting each time keeps a change
// made while stopped. Set already, it is not saved again: that would save our own.
void enter_screen_modes() {
    const ScreenKind kind = screen_kind();
    if (!screen_modes_wanted || kind == ScreenKind::plain || screen_modes_set) {
        return;
    }
    terminal_write(meta_sends_escape_on);
    if (kind == ScreenKind::color) {
        terminal_write(black_background);
    }
    screen_modes_set = true;
}

void enter_program_mode() {
    enter_raw_mode();
    enter_screen_modes();
}

// Stops the program as Ctrl+Z asks, with the user's own mode while stopped.
void suspend_until_resumed(const sigset_t& unblocked_mask) {
    suspend_flag = 0;
    terminal_restore();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    sigset_t suspend_only;
    sigemptyset(&suspend_only);
    sigaddset(&suspend_only, SIGTSTP);
    sigset_t blocked;
    sigprocmask(SIG_SETMASK, &unblocked_mask, &blocked);  // the stop happens here
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    install_handler(SIGTSTP, on_suspend);
    enter_program_mode();
    resize_flag = 1;
}

timespec now_monotonic() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

std::optional<std::string_view> environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string_view>(value) : std::nullopt;
}

long milliseconds_between(const timespec& from, const timespec& to) {
    return (to.tv_sec - from.tv_sec) * 1000L + (to.tv_nsec - from.tv_nsec) / 1000000L;
}

}  // namespace

void terminal_start() {
    if (isatty(STDIN_FILENO)) {
        tty_fd = STDIN_FILENO;
    } else if (isatty(STDOUT_FILENO)) {
        tty_fd = STDOUT_FILENO;
    }
    if (tty_fd >= 0 && tcgetattr(tty_fd, &saved_mode) != 0) {
        tty_fd = -1;
    }
    for (int signal_number : break_signals) {
        install_handler(signal_number, on_break);
    }
    install_handler(SIGTSTP, on_suspend);
    install_handler(SIGCONT, on_resume);
    install_handler(SIGWINCH, on_resize);
    // A closed output shows up as a failed write, handled there.
    signal(SIGPIPE, SIG_IGN);
    enter_raw_mode();
}

void terminal_enter_screen_modes() {
    screen_modes_wanted = true;
    enter_screen_modes();
}

void terminal_restore() {
    if (screen_modes_set) {
        if (screen_kind() == ScreenKind::color) {
            terminal_write(default_background);
        }
        terminal_write(meta_sends_escape_restored);
        screen_modes_set = false;
    }
    if (raw_mode_set) {
        tcsetattr(tty_fd, TCSANOW, &saved_mode);
        raw_mode_set = false;
    }
}

ScreenKind screen_kind() {
    return choose_screen_kind(isatty(STDOUT_FILENO) == 1, environment_value("TERM"), environment_value("NO_COLOR"));
}

Charset charset_of_codeset(const char* codeset) {
    if (writes_utf8(codeset)) {
        return Charset();
    }
    const iconv_t to_codeset = iconv_open(codeset, "UTF-32LE");
    if (to_codeset == reinterpret_cast<iconv_t>(-1)) {
        // A set glibc's converter does not know gets the ASCII stand-ins.
        return Charset::eight_bit([](char32_t) -> std::optional<std::uint8_t> { return std::nullopt; });
    }
    // glibc's converter gives the set's bytes.
    const Charset charset = Charset::eight_bit([&](char32_t character) -> std::optional<std::uint8_t> {
        char in[4];
        for (int i = 0; i < 4; ++i) {
            in[i] = static_cast<char>((character >> (8 * i)) & 0xFF);
        }
        char out[8];
        char* in_next = in;
        char* out_next = out;
        std::size_t in_left = sizeof in;
        std::size_t out_left = sizeof out;
        const bool converted = iconv(to_codeset, &in_next, &in_left, &out_next, &out_left) != static_cast<std::size_t>(-1);
        iconv(to_codeset, nullptr, nullptr, nullptr, nullptr);
        // A character that takes more than one byte is not one of an 8-bit set's glyphs.
        if (!converted || out_next - out != 1) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(out[0]);
    });
    iconv_close(to_codeset);
    return charset;
}

Charset terminal_charset() {
    setlocale(LC_CTYPE, "");
    return charset_of_codeset(nl_langinfo(CODESET));
}

int terminal_width() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return default_width_columns;
}

bool terminal_resized() {
    if (resize_flag == 0) {
        return false;
    }
    resize_flag = 0;
    return true;
}

bool break_requested() { return break_flag != 0; }

void terminal_write(std::string_view bytes) {
    while (!bytes.empty() && !output_gone) {
        const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (errno != EINTR && errno != EAGAIN) {
            output_gone = true;
            break_flag = 1;
        }
    }
}

ReadResult terminal_read(ByteBuffer& bytes, int timeout_ms, Reading /*reading*/) {
    const sigset_t handled = handled_signals();
    sigset_t unblocked_mask;
    sigprocmask(SIG_BLOCK, &handled, &unblocked_mask);
    const timespec start = now_monotonic();
    ReadResult result = ReadResult::interrupted;
    for (;;) {
        if (break_flag != 0) {
            result = ReadResult::interrupted;
            break;
        }
        if (suspend_flag != 0) {
            suspend_until_resumed(unblocked_mask);
        }
        if (resume_flag != 0) {
            // Resumed after a stop that was not ours: the shell may have reset the mode.
            resume_flag = 0;
            enter_program_mode();
            resize_flag = 1;
        }
        timespec wait{};
        timespec* wait_limit = nullptr;
        if (timeout_ms >= 0) {
            const long left_ms = timeout_ms - milliseconds_between(start, now_monotonic());
            if (left_ms <= 0) {
                result = ReadResult::timed_out;
                break;
            }
            wait.tv_sec = left_ms / 1000;
            wait.tv_nsec = (left_ms % 1000) * 1000000L;
            wait_limit = &wait;
        }
        pollfd keyboard{STDIN_FILENO, POLLIN, 0};
        const int ready = ppoll(&keyboard, 1, wait_limit, &unblocked_mask);
        if (ready < 0) {
            continue;  // a signal: its flag is looked at above
        }
        if (ready == 0) {
            result = ReadResult::timed_out;
            break;
        }
        char chunk[read_chunk_bytes];
        const ssize_t count = read(STDIN_FILENO, chunk, sizeof chunk);
        if (count > 0) {
            bytes.append(std::string_view(chunk, static_cast<std::size_t>(count)));
            result = ReadResult::bytes;
            break;
        }
        if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            result = ReadResult::end_of_input;  // end of a pipe, or the terminal hung up
            break;
        }
    }
    sigprocmask(SIG_SETMASK, &unblocked_mask, nullptr);
    return result;
}

void terminal_discard_input() {
    if (tty_fd == STDIN_FILENO) {
        tcflush(STDIN_FILENO, TCIFLUSH);
    }
}

}  // namespace console
