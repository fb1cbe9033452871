// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Runs a program in a pseudo-terminal, types keys into it and reads its screen
// back through a terminal emulator, as a user at a terminal would.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/core/screen_size.h"
#include "harness/environment.h"
#include "harness/process.h"
#include "harness/stream_reader.h"
#include "harness/vterm_screen.h"
#include "harness/wait.h"

// Who leads the terminal's session.
enum class SessionLeader {
    // The program itself, as a terminal emulator starts a shell. Its process
    // group is orphaned: there the kernel ignores Ctrl+Z, and the terminal
    // cannot be closed under it.
    program,
    // A shell, as a user runs the program: as a job in a process group of its
    // own, in the terminal's foreground, with a hang-up passed on to it.
    shell,
};

// Where the program's standard input is.
enum class Keyboard {
    terminal,
    at_end,  // at its end from the start (/dev/null), while the output is the terminal
};

// The file status flags (fcntl's F_GETFL) of standard input, output and error.
using StreamFlags = std::array<int, 3>;

class PtySession {
public:
    static constexpr int rows = console::pc_screen_rows;
    static constexpr int columns = console::pc_screen_columns;

    // Starts the program in a new terminal of `rows` by `columns` in the
    // cooked mode of a shell, with TERM=xterm-256color and then the changes given.
    explicit PtySession(const std::string& program, const std::vector<EnvironmentChange>& environment = {},
                        SessionLeader leader = SessionLeader::program, Keyboard keyboard = Keyboard::terminal);
    // The same for a command with arguments, such as a program run by wine.
    explicit PtySession(const std::vector<std::string>& command, const std::vector<EnvironmentChange>& environment = {},
                        SessionLeader leader = SessionLeader::program, Keyboard keyboard = Keyboard::terminal);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    void type(std::string_view keys);
    void send_signal(int signal_number);
    // The window made `columns` wide, as a user drags its edge: the terminal's
    // size, which signals SIGWINCH, and the emulator's for the output from now on.
    void resize(int columns);

    // Closes the terminal as a closed terminal window does; with a shell as
    // the leader, returns once the shell has passed the hang-up on.
    bool close_terminal();

    // Reads output until the condition holds; false when it did not within the time.
    bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = default_limit);
    bool wait_for_text(std::string_view utf8, std::chrono::milliseconds limit = default_limit);
    // Reads output until a row is `utf8` and the cursor is at the start of the
    // row below: the line's end is out too. A quiz that has shown a line waits for a
    // key only then; a break that comes before its line end is acted on at once.
    bool wait_for_line(std::string_view utf8, std::chrono::milliseconds limit = default_limit);

    // Reads output until the program ends; its exit code (128 + signal if
    // killed), nullopt if still running after the time.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit = default_limit);

    // Waits for the end without reading output, as a reader that has stopped;
    // the exit code, nullopt if still running after the time.
    std::optional<int> wait_for_exit_unread(std::chrono::milliseconds limit = default_limit);

    // Reads what output is there for a while, for checking that nothing more comes.
    void read_for(std::chrono::milliseconds duration);

    pid_t program_pid() const { return program_pid_; }

    // Stopped by job control, as /proc shows it.
    bool stopped() const;

    // With a shell as the leader: the flags of the standard streams' open
    // files, which the program shares with the shell (its standard input
    // excepted when the keyboard is at its end), as the shell found them
    // before starting the program; as they are now, while the shell lives
    // (with the program stopped, say); and as the shell found them once the
    // program had ended, nullopt before then.
    const StreamFlags& stream_flags_before() const { return stream_flags_before_; }
    std::optional<StreamFlags> stream_flags_now() const;
    std::optional<StreamFlags> stream_flags_after_end();

    // The terminal's current mode, as the program leaves it.
    termios mode() const;

    // The emulator's screen, fed with all the output read so far whenever it
    // is asked for: a run that never looks at it costs no emulation.
    const VtermScreen& screen() const;
    const std::string& output() const { return output_; }

    // Once it has ended: the processor time of the leader and what it waited for.
    double cpu_seconds() const { return leader_->cpu_seconds(); }
    // Once it has ended: the leader's peak resident memory, or that of the largest process it waited for.
    long peak_memory_kib() const { return leader_->peak_memory_kib(); }

private:
    static constexpr std::chrono::milliseconds default_limit = state_limit;

    // A hang-up passed on, as the shell reports it.
    static constexpr char hang_up_passed_on = 'H';

    void read_output(std::chrono::milliseconds limit);
    bool read_report(void* into, std::size_t size);

    Descriptor master_;
    Descriptor report_;
    std::optional<ChildProcess> leader_;
    pid_t program_pid_ = -1;
    StreamFlags stream_flags_before_{};
    StreamReader reader_;
    std::string output_;
    mutable VtermScreen screen_{rows, columns};
    mutable std::size_t fed_to_screen_ = 0;
};

// The mode a shell leaves a terminal in: canonical, echoing, signals on.
termios cooked_mode();
bool same_mode(const termios& a, const termios& b);
