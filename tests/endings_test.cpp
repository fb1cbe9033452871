// Every way each program can end, with the program run from a shell in a
// pseudo-terminal: the exit code, "^C" where the break path runs, and the
// terminal left in the mode it was found in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "pty_session.h"
#include "tests/temp_directory.h"
#include "quiz_answers.h"
#include "vterm_screen.h"

namespace {

using namespace std::chrono_literals;

constexpr auto wait_limit = 10s;
// A program that ends when its terminal goes away uses milliseconds; one that spins uses all it gets.
constexpr double hang_up_cpu_budget_seconds = 1.0;

// What the shell's end of the report pipe says once it has passed a hang-up on.
constexpr char hang_up_passed_on = 'H';

bool is_raw(const termios& mode) { return (mode.c_lflag & (ECHO | ICANON)) == 0; }

// xterm's "meta sends Escape" (mode 1036) after the output, for a user whose
// own setting is `users_setting`: set (h), reset (l), saved (s) and restored
// (r) as xterm does, with one saved value. libvterm does not keep the mode.
bool meta_sends_escape_after(std::string_view output, bool users_setting) {
    bool setting = users_setting;
    bool saved = users_setting;
    constexpr std::string_view introducer = "\x1b[?1036";
    for (std::size_t at = output.find(introducer); at != std::string_view::npos;
         at = output.find(introducer, at + 1)) {
        switch (at + introducer.size() < output.size() ? output[at + introducer.size()] : '\0') {
            case 'h':
                setting = true;
                break;
            case 'l':
                setting = false;
                break;
            case 's':
                saved = setting;
                break;
            case 'r':
                setting = saved;
                break;
        }
    }
    return setting;
}

// True when the program's output leaves the user's own setting in force, whichever it is.
bool users_meta_setting_in_force(std::string_view output) {
    return !meta_sends_escape_after(output, false) && meta_sends_escape_after(output, true);
}

// True when it leaves the mode on, whichever the user's setting was.
bool meta_sends_escape_on(std::string_view output) {
    return meta_sends_escape_after(output, false) && meta_sends_escape_after(output, true);
}

// Waits until the condition holds, doing `meanwhile` between looks; false when
// it does not within the limit.
template <typename Condition, typename Meanwhile>
bool wait_until(Condition condition, Meanwhile meanwhile) {
    const auto deadline = std::chrono::steady_clock::now() + wait_limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        meanwhile();
    }
    return true;
}

// The shell's part, in the forked copy of this test that leads the terminal's
// session: starts the program as a job in the terminal's foreground, passes a
// hang-up on to it as an interactive shell does, and ends with its exit code.
[[noreturn]] void run_as_shell(const std::string& program, const std::vector<std::string>& environment,
                               bool keyboard_at_end, int report_fd) {
    sigset_t awaited;
    sigemptyset(&awaited);
    sigaddset(&awaited, SIGHUP);
    sigaddset(&awaited, SIGCHLD);
    sigset_t unblocked;
    sigprocmask(SIG_BLOCK, &awaited, &unblocked);
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        // Only the foreground group may set the mode; the job takes the foreground first.
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDOUT_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        sigprocmask(SIG_SETMASK, &unblocked, nullptr);
        if (keyboard_at_end) {
            const int no_input = open("/dev/null", O_RDONLY);
            dup2(no_input, STDIN_FILENO);
            close(no_input);
        }
        for (const std::string& entry : environment) {
            putenv(const_cast<char*>(entry.c_str()));
        }
        setenv("TERM", "xterm-256color", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    write(report_fd, &job, sizeof job);
    int status = 0;
    while (waitpid(job, &status, WNOHANG) != job) {
        int signal_number = 0;
        sigwait(&awaited, &signal_number);
        if (signal_number == SIGHUP) {
            kill(job, SIGHUP);
            write(report_fd, &hang_up_passed_on, 1);
        }
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// A program run as a user runs it from a shell: in its own process group, in
// the foreground of a pseudo-terminal whose session the shell leads. PtySession
// makes the program the session leader, whose process group is orphaned: there
// the kernel ignores Ctrl+Z, and the terminal cannot be closed under it.
class ShellJob {
public:
    explicit ShellJob(const std::string& program, const std::vector<std::string>& environment = {},
                      bool keyboard_at_end = false) {
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        shell_pid_ = fork_in_pty(master_fd_);
        if (shell_pid_ == 0) {
            close(report[0]);
            run_as_shell(program, environment, keyboard_at_end, report[1]);
        }
        close(report[1]);
        report_fd_ = report[0];
        if (read_report(&job_pid_, sizeof job_pid_) != sizeof job_pid_) {
            throw std::runtime_error("the shell did not start the job");
        }
    }

    ~ShellJob() {
        if (!exit_code_) {
            kill(job_pid_, SIGKILL);
            kill(shell_pid_, SIGKILL);
            waitpid(shell_pid_, nullptr, 0);
        }
        if (master_fd_ >= 0) {
            close(master_fd_);
        }
        close(report_fd_);
    }

    ShellJob(const ShellJob&) = delete;
    ShellJob& operator=(const ShellJob&) = delete;

    void type(std::string_view keys) { type_into_pty(master_fd_, keys); }

    void send_signal(int signal_number) { kill(job_pid_, signal_number); }

    // Closes the terminal as a closed terminal window does; returns once the
    // shell has passed the hang-up on to the program.
    bool close_terminal() {
        close(master_fd_);
        master_fd_ = -1;
        char report = 0;
        return read_report(&report, 1) == 1 && report == hang_up_passed_on;
    }

    bool wait_for_text(std::string_view utf8) {
        return wait_until([&] { return screen_.screen_text().find(utf8) != std::string::npos; }, [&] { pump(); });
    }

    // Stopped by job control, as /proc shows it.
    bool wait_until_stopped() {
        return wait_until([&] { return process_state() == 'T'; }, [&] { pump(); });
    }

    bool wait_until_output(const std::function<bool(std::string_view)>& condition) {
        return wait_until([&] { return condition(output_); }, [&] { pump(); });
    }

    bool wait_for_raw_mode() {
        return wait_until([&] { return is_raw(mode()); }, [&] { pump(); });
    }

    // The program's exit code, as the shell passes it on; nullopt if still running after the limit.
    std::optional<int> wait_for_exit() {
        wait_until(
            [&] {
                int status = 0;
                rusage usage{};
                if (wait4(shell_pid_, &status, WNOHANG, &usage) != shell_pid_) {
                    return false;
                }
                exit_code_ = WEXITSTATUS(status);
                // The shell's usage includes the job it waited for.
                cpu_seconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
                return true;
            },
            [&] { pump(); });
        while (master_fd_ >= 0 && read_output(0ms)) {
        }
        return exit_code_;
    }

    termios mode() const { return pty_mode(master_fd_); }

    const VtermScreen& screen() const { return screen_; }
    const std::string& output() const { return output_; }
    double cpu_seconds() const { return cpu_seconds_; }

private:
    ssize_t read_report(void* into, std::size_t size) {
        pollfd report{report_fd_, POLLIN, 0};
        if (poll(&report, 1, static_cast<int>(std::chrono::milliseconds(wait_limit).count())) != 1) {
            return -1;
        }
        return read(report_fd_, into, size);
    }

    // One read of the output, waiting at most `limit`; false when none came.
    bool read_output(std::chrono::milliseconds limit) {
        pollfd output{master_fd_, POLLIN, 0};
        if (poll(&output, 1, static_cast<int>(limit.count())) != 1) {
            return false;
        }
        char chunk[4096];
        const ssize_t count = read(master_fd_, chunk, sizeof chunk);
        if (count <= 0) {
            return false;
        }
        screen_.feed(std::string_view(chunk, static_cast<std::size_t>(count)));
        output_.append(chunk, static_cast<std::size_t>(count));
        return true;
    }

    // Takes in output for a moment, or just lets the moment pass once the terminal is closed.
    void pump() {
        if (master_fd_ < 0 || !read_output(10ms)) {
            std::this_thread::sleep_for(1ms);
        }
    }

    // The state letter of /proc/PID/stat: after the command name, which is in parentheses.
    char process_state() const {
        std::ifstream stat_file("/proc/" + std::to_string(job_pid_) + "/stat");
        const std::string stat{std::istreambuf_iterator<char>(stat_file), std::istreambuf_iterator<char>()};
        const std::size_t name_end = stat.rfind(')');
        return name_end != std::string::npos && name_end + 2 < stat.size() ? stat[name_end + 2] : '?';
    }

    int master_fd_ = -1;
    int report_fd_ = -1;
    pid_t shell_pid_ = -1;
    pid_t job_pid_ = -1;
    std::optional<int> exit_code_;
    double cpu_seconds_ = 0;
    VtermScreen screen_{PtySession::rows, PtySession::columns};
    std::string output_;
};

// Holds a sweep inside its first tone: the sound library reads its
// configuration from this pipe when the first tone opens the device, and
// cannot go on before the pipe is closed. What is done meanwhile happens
// during the sweep, however fast the sweep is.
class SoundConfigPipe {
public:
    SoundConfigPipe() : path_((directory_.path() / "alsa.conf").string()) { mkfifo(path_.c_str(), 0600); }

    ~SoundConfigPipe() { release(); }

    SoundConfigPipe(const SoundConfigPipe&) = delete;
    SoundConfigPipe& operator=(const SoundConfigPipe&) = delete;

    const std::string& path() const { return path_; }

    // Waits until the program opens the pipe, then hands it the whole
    // configuration, which the library reads to its end only once the pipe closes.
    bool hold_program(const std::string& config) {
        const bool opened = wait_until(
            [&] {
                // Opening the writing end without waiting fails until the reader is there.
                fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return fd_ >= 0;
            },
            [] { std::this_thread::sleep_for(100us); });
        return opened && write(fd_, config.data(), config.size()) == static_cast<ssize_t>(config.size());
    }

    void release() {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

private:
    TempDirectory directory_{"endings-test"};
    std::string path_;
    int fd_ = -1;
};

std::string capture_config_text() {
    const char* data_dir = std::getenv("TEST_DATA_DIR");
    std::ifstream file(std::string(data_dir != nullptr ? data_dir : "tests/data") + "/alsa-capture.conf");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

enum class Moment {
    first_question,   // the quiz shows question 1 and waits for its answer
    final_wait,       // the quiz has shown the credits and waits for Enter
    keyboard_at_end,  // the quiz's standard input is at its end from the start; the screen is the terminal
    during_sweep,     // the sweep is held inside its first tone
};

enum class Ending {
    by_itself,
    keys,                // typed at the terminal
    signal,              // sent to the program
    terminal_closed,     // the terminal goes away; the shell passes SIGHUP on
    suspend_and_resume,  // Ctrl+Z, then SIGCONT as the shell's fg sends it; then the quiz is finished
};

struct EndingCase {
    std::string name;
    std::string program;
    Moment moment;
    Ending ending;
    std::string keys;
    int signal_number;
    int exit_code;
    // How the screen's text ends (a sweep's: all of it); unread when the terminal is closed.
    std::string screen_ends_with;
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

constexpr const char* question_one_end = "3) Ateenassa";
constexpr const char* credits = "Made By: VARTEK & Pelmar";

const std::string at_question = std::string(question_one_end) + "\n^C";
const std::string at_final_wait = std::string(credits) + "\n^C";

std::vector<EndingCase> ending_cases() {
    std::vector<EndingCase> cases = {
        {"QuizEnterAtTheFinalWait", "quiz", Moment::final_wait, Ending::keys, "\r", 0, 0, credits},
        {"QuizInterruptKeyAtAQuestion", "quiz", Moment::first_question, Ending::keys, "\x03", 0, 255, at_question},
        {"QuizInterruptKeyAtTheFinalWait", "quiz", Moment::final_wait, Ending::keys, "\x03", 0, 255, at_final_wait},
        {"QuizQuitKeyAtAQuestion", "quiz", Moment::first_question, Ending::keys, "\x1c", 0, 255, at_question},
        {"QuizSigtermAtAQuestion", "quiz", Moment::first_question, Ending::signal, "", SIGTERM, 255, at_question},
        {"QuizSigtermAtTheFinalWait", "quiz", Moment::final_wait, Ending::signal, "", SIGTERM, 255, at_final_wait},
        {"QuizSighupAtAQuestion", "quiz", Moment::first_question, Ending::signal, "", SIGHUP, 255, at_question},
        {"QuizTerminalClosedAtAQuestion", "quiz", Moment::first_question, Ending::terminal_closed, "", 0, 255, ""},
        {"QuizTerminalClosedAtTheFinalWait", "quiz", Moment::final_wait, Ending::terminal_closed, "", 0, 255, ""},
        {"QuizEndOfInput", "quiz", Moment::keyboard_at_end, Ending::by_itself, "", 0, 255, at_question},
        {"QuizSuspendAndResumeAtAQuestion", "quiz", Moment::first_question, Ending::suspend_and_resume, "", 0, 0,
         credits},
    };
    for (const std::string program : {"sweep1", "sweep2", "sweep3"}) {
        const auto during_sweep = [&](const std::string& how, Ending ending, int signal_number, int exit_code,
                                      const std::string& screen) {
            cases.push_back(
                {program + how, program, Moment::during_sweep, ending, "", signal_number, exit_code, screen});
        };
        during_sweep("EndsByItself", Ending::by_itself, 0, 0, "");
        during_sweep("SigintDuringTheSweep", Ending::signal, SIGINT, 255, "^C");
        during_sweep("SigtermDuringTheSweep", Ending::signal, SIGTERM, 255, "^C");
        during_sweep("SigquitDuringTheSweep", Ending::signal, SIGQUIT, 255, "^C");
        during_sweep("SighupDuringTheSweep", Ending::signal, SIGHUP, 255, "^C");
        during_sweep("TerminalClosedDuringTheSweep", Ending::terminal_closed, 0, 255, "");
    }
    return cases;
}

std::string without_trailing_newlines(std::string text) {
    text.erase(text.find_last_not_of('\n') + 1);
    return text;
}

class Endings : public testing::TestWithParam<EndingCase> {};

TEST_P(Endings, ExitCodeBreakShownAndTerminalModeRestored) {
    const EndingCase& c = GetParam();
    // A program that drops the configuration pipe early fails the test rather than killing it.
    std::signal(SIGPIPE, SIG_IGN);
    SoundConfigPipe sound_config;
    ShellJob job(program_path(c.program), {"ALSA_CONFIG_PATH=" + sound_config.path()},
                 c.moment == Moment::keyboard_at_end);

    switch (c.moment) {
        case Moment::first_question:
            ASSERT_TRUE(job.wait_for_text(question_one_end));
            break;
        case Moment::final_wait:
            job.type(right_answers());
            ASSERT_TRUE(job.wait_for_text(credits));
            break;
        case Moment::keyboard_at_end:
            break;
        case Moment::during_sweep:
            ASSERT_TRUE(sound_config.hold_program(capture_config_text()));
            break;
    }
    if (c.moment != Moment::keyboard_at_end) {
        EXPECT_TRUE(is_raw(job.mode())) << "the program's own mode while it runs";
    }
    if (c.program == "quiz" && c.moment != Moment::keyboard_at_end) {
        EXPECT_TRUE(job.wait_until_output(meta_sends_escape_on)) << "Alt sends Esc while it runs";
    }

    switch (c.ending) {
        case Ending::by_itself:
            break;
        case Ending::keys:
            job.type(c.keys);
            break;
        case Ending::signal:
            job.send_signal(c.signal_number);
            break;
        case Ending::terminal_closed:
            ASSERT_TRUE(job.close_terminal());
            break;
        case Ending::suspend_and_resume:
            job.type("\x1a");
            ASSERT_TRUE(job.wait_until_stopped());
            EXPECT_TRUE(same_mode(job.mode(), cooked_mode())) << "the user's own mode while suspended";
            EXPECT_TRUE(job.wait_until_output(users_meta_setting_in_force))
                << "the user's Alt setting while suspended";
            EXPECT_EQ(job.screen().pen_background(), -1) << "the terminal's own background while suspended";
            job.send_signal(SIGCONT);
            ASSERT_TRUE(job.wait_for_raw_mode()) << "the program's mode again after resuming";
            EXPECT_TRUE(job.wait_until_output(meta_sends_escape_on))
                << "Alt sends Esc again after resuming";
            EXPECT_EQ(job.screen().pen_background(), 16) << "the black (the 256-colour cube's) again after resuming";
            job.type(right_answers() + "\r");
            break;
    }
    sound_config.release();

    EXPECT_EQ(job.wait_for_exit(), c.exit_code);
    if (c.ending == Ending::terminal_closed) {
        EXPECT_LT(job.cpu_seconds(), hang_up_cpu_budget_seconds) << "the program must not spin";
        return;
    }
    EXPECT_TRUE(same_mode(job.mode(), cooked_mode())) << "the terminal's mode as it was found";
    EXPECT_TRUE(users_meta_setting_in_force(job.output())) << "the user's Alt setting as it was found";
    EXPECT_EQ(job.screen().pen_background(), -1) << "the terminal's own background as it was found";
    const std::string screen = without_trailing_newlines(job.screen().screen_text());
    if (c.moment == Moment::during_sweep) {
        EXPECT_EQ(screen, c.screen_ends_with) << "a sweep writes nothing but the break's \"^C\"";
        EXPECT_EQ(job.output().find('\x1b'), std::string::npos) << "nor any escape sequence";
    } else {
        EXPECT_TRUE(screen.ends_with(c.screen_ends_with)) << screen;
        EXPECT_EQ(screen.find("^C") != std::string::npos, c.exit_code == 255) << screen;
    }
    if (c.ending == Ending::suspend_and_resume) {
        EXPECT_NE(screen.find("Tyypillä on about 60 oikeeta vastausta."), std::string::npos)
            << "the quiz carries on after resuming: " << screen;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, Endings, testing::ValuesIn(ending_cases()),
                         [](const testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

}  // namespace
