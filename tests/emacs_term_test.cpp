// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The quiz in Emacs's terminal (ansi-term, TERM=eterm-color), in Debian's
// Emacs without a window, in a pseudo-terminal read back through libvterm:
// its screen on black, and the shell's lines below it at Ctrl+Z and after
// every ending.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "harness/environment.h"
#include "harness/process.h"
#include "harness/pty_session.h"
#include "harness/temp_directory.h"
#include "harness/wait.h"
#include "tests/quiz_answers.h"

namespace {

using namespace std::chrono_literals;

// Emacs starts slowly on a busy machine; each step after that is quick; either is a state.
constexpr auto start_limit = state_limit;
constexpr auto step_limit = state_limit;

// Emacs in the terminal, its window an ansi-term running bash without start-up
// files, whose prompt shows the last exit code ("[0]$ "), and without
// readline, so that ansi-term's terminal is in its cooked mode while bash reads.
class EmacsTerm : public testing::Test {
protected:
    void SetUp() override {
        const auto shell = directory_.path() / "shell.sh";
        write_script(shell, "PS1='[$?]$ ' exec bash --norc --noprofile --noediting -i\n");
        const auto emacs = directory_.path() / "emacs.sh";
        write_script(emacs, "exec emacs -nw -Q --eval '(ansi-term \"" + shell.string() + "\")'\n");
        // Emacs takes its terminal's coding from the locale: without one (LANG unset, as in a
        // fresh Debian or a container) it shows the quiz's UTF-8 as octal escapes.
        session_.emplace(emacs.string(),
                         std::vector<EnvironmentChange>{{"HOME", directory_.path().string()}, {"LC_ALL", "C.UTF-8"}});
        ASSERT_TRUE(wait_until_drawn([&] { return shows("[0]$"); }, start_limit)) << "no prompt in ansi-term:\n"
                                                                                  << screen().screen_text();
    }

    static void write_script(const std::filesystem::path& path, const std::string& body) {
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0700);
    }

    const VtermScreen& screen() const { return session_->screen(); }

    // The quiz that this test's Emacs started, through its shell; -1 while there is none. Only
    // this one: other tests' quizzes of the same build may run at the same time, or linger.
    pid_t own_quiz() const {
        const std::filesystem::path quiz = std::filesystem::canonical(program_path("quiz"));
        for (const auto& process : std::filesystem::directory_iterator("/proc")) {
            std::error_code error;
            if (std::filesystem::read_symlink(process.path() / "exe", error) != quiz) {
                continue;
            }
            const pid_t pid = std::stoi(process.path().filename().string());
            if (descends_from(pid, session_->program_pid())) {
                return pid;
            }
        }
        return -1;
    }

    // The quiz has its terminal (ansi-term's) in its own mode: it runs and takes keys, not the shell.
    bool quiz_takes_keys() const {
        const pid_t quiz = own_quiz();
        if (quiz < 0) {
            return false;
        }
        const std::string standard_input = "/proc/" + std::to_string(quiz) + "/fd/0";
        const int terminal = open(standard_input.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        termios mode{};
        const bool own_mode = terminal >= 0 && tcgetattr(terminal, &mode) == 0 && (mode.c_lflag & ICANON) == 0;
        if (terminal >= 0) {
            close(terminal);
        }
        return own_mode;
    }

    // The quiz's process and its state letter in /proc, for a failure's message.
    std::string quiz_process() const {
        const pid_t quiz = own_quiz();
        return quiz < 0 ? "no quiz process"
                        : "quiz process " + std::to_string(quiz) + " in state " + process_state(quiz);
    }

    // The lowest row holding `text`; -1 when none does.
    int row_of(std::string_view text) const {
        for (int row = screen().rows() - 1; row >= 0; --row) {
            if (screen().row_text(row).find(text) != std::string::npos) {
                return row;
            }
        }
        return -1;
    }

    bool shows(std::string_view text) const { return row_of(text) != -1; }

    // Waits until the condition holds on a screen that Emacs has finished
    // drawing. Emacs hides the cursor while it redraws and flushes its output
    // every 17 rows, so a screen read in between shows new rows above the
    // old ones; it shows the cursor again when the frame is complete.
    bool wait_until_drawn(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
        return session_->wait_until([&] { return screen().cursor_visible() && condition(); }, limit);
    }

    // Types `keys` and waits for `text` to show in a finished frame.
    void type_until(std::string_view keys, std::string_view text) {
        session_->type(keys);
        ASSERT_TRUE(wait_until_drawn([&] { return shows(text); }, step_limit))
            << "no \"" << text << "\" after typing " << testing::PrintToString(std::string(keys)) << ":\n"
            << screen().screen_text();
    }

    // `lower` shows `rows` rows below `upper`, the lowest of each.
    void expect_below(std::string_view upper, std::string_view lower, int rows = 1) const {
        const int upper_row = row_of(upper);
        EXPECT_NE(upper_row, -1) << "no \"" << upper << "\":\n" << screen().screen_text();
        EXPECT_EQ(row_of(lower), upper_row + rows)
            << "\"" << lower << "\" not " << rows << " row(s) below \"" << upper << "\":\n"
            << screen().screen_text();
    }

    // Every cell of the row's text on black.
    void expect_on_black(std::string_view text) const {
        const int row = row_of(text);
        ASSERT_NE(row, -1) << "no \"" << text << "\":\n" << screen().screen_text();
        const std::string row_text = screen().row_text(row);
        for (int column = 0; column < static_cast<int>(text.size()) && column < 20; ++column) {
            EXPECT_EQ(screen().cell(row, column).background, pc_colour::black)
                << "\"" << row_text << "\" not on black at column " << column;
        }
    }

    TempDirectory directory_{"emacs-term-test"};
    std::optional<PtySession> session_;
};

// A question answered, Ctrl+Z (which ansi-term passes on), `fg`, a question
// answered wrong, then Ctrl+C (ansi-term's C-c C-c).
TEST_F(EmacsTerm, StopResumeAndBreakKeepTheShellsLinesBelowTheQuiz) {
    type_until(program_path("quiz") + "\r", "3) ");
    type_until("1", "Kysymys 2");
    for (const std::string_view text : {"TUPERALOMINA V1.0", "Kysymys 1", "HEY YOUR RIGHT!", "Tyypillä on about 1"}) {
        expect_on_black(text);
    }
    type_until("\x1a", "[148]$");
    expect_below("Stopped", "[148]$");
    EXPECT_LT(row_of("3) Ville Ritola"), row_of("Stopped"));

    session_->type("fg\r");
    ASSERT_TRUE(session_->wait_until([&] { return quiz_takes_keys(); }, step_limit))
        << "the quiz did not go on (" << quiz_process() << "):\n"
        << screen().screen_text();
    type_until("1", "Kysymys 3");  // wrong: the verdict blinks, and the count after it
    EXPECT_LT(row_of("Stopped"), row_of("YOU SUCK!")) << screen().screen_text();
    expect_on_black("YOU SUCK!");
    expect_on_black("Tyypillä on about 1");
    expect_on_black("Kysymys 3");

    type_until("\x03\x03", "[255]$");
    expect_below("3) Suomi", "^C");
    expect_below("^C", "[255]$");
}

TEST_F(EmacsTerm, TheNormalEndLeavesThePromptBelowTheCredits) {
    type_until(program_path("quiz") + "\r", "3) ");
    type_until(right_answers(), "Made By");
    session_->type("\r");
    ASSERT_TRUE(wait_until_drawn([&] { return row_of("[0]$") > row_of("Made By"); }, step_limit))
        << "no prompt after the end:\n"
        << screen().screen_text();
    expect_on_black("Made By: VARTEK & Pelmar");
    expect_below("Made By", "[0]$", 2);  // below the line that Enter ended
}

}  // namespace
