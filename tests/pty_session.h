// Runs a program in a pseudo-terminal, types keys into it and reads its screen
// back through a terminal emulator, as a user at a terminal would.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

#include "vterm_screen.h"

// The path of a program of this build: $BIN_DIR/name.
std::string program_path(const std::string& name);

// A change to the program's environment: the variable set to `value`, or unset when it is null.
struct EnvironmentChange {
    const char* name;
    const char* value;
};

class PtySession {
public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;

    // Starts the program with the terminal in the usual cooked mode of a shell.
    explicit PtySession(const std::string& program, const std::vector<EnvironmentChange>& environment = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    void type(std::string_view keys);
    void send_signal(int signal_number);

    // Reads output until the condition holds; false when it did not within the time.
    bool wait_until(const std::function<bool(const VtermScreen&)>& condition,
                    std::chrono::milliseconds limit = std::chrono::seconds(10));
    bool wait_for_text(std::string_view utf8, std::chrono::milliseconds limit = std::chrono::seconds(10));

    // Reads output until the program ends; its exit code, 128 + signal if
    // killed, nullopt if still running after the time.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit = std::chrono::seconds(10));

    // Reads what output is there for a while, for checking that nothing more comes.
    void read_for(std::chrono::milliseconds duration);

    // The terminal's current mode, as the program leaves it.
    termios mode() const;

    const VtermScreen& screen() const { return screen_; }
    const std::string& output() const { return output_; }
    pid_t pid() const { return pid_; }

private:
    // One read of whatever output is there, waiting at most `limit`: the bytes
    // read, 0 when none came, -1 at the end of the output.
    ssize_t pump(std::chrono::milliseconds limit);

    int master_fd_ = -1;
    pid_t pid_ = -1;
    std::optional<int> exit_code_;
    VtermScreen screen_{rows, columns};
    std::string output_;
};

// forkpty into a terminal of the harness's size in cooked mode; returns as forkpty does.
pid_t fork_in_pty(int& master_fd);

// Starts the program in a new pseudo-terminal (cooked mode, TERM=xterm-256color,
// then the changes given); the terminal's master side goes to master_fd.
pid_t start_in_pty(const std::string& program, int& master_fd, const std::vector<EnvironmentChange>& environment = {});

// Writes all the keys to the terminal's master side.
void type_into_pty(int master_fd, std::string_view keys);

// The terminal's current mode, read through its master side.
termios pty_mode(int master_fd);

// The mode a shell leaves a terminal in: canonical, echoing, signals on.
termios cooked_mode();
bool same_mode(const termios& a, const termios& b);
