// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The quiz run from bash in a pseudo-terminal read back through libvterm: the
// shell's lines in the terminal's own colours to the edge at Ctrl+Z and after
// Ctrl+C, and the quiz's screen black again from the cursor down after `fg`.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <termios.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "harness/environment.h"
#include "harness/pty_session.h"
#include "harness/temp_directory.h"
#include "harness/wait.h"

namespace {

using namespace std::chrono_literals;

constexpr auto wait_limit = state_limit;

// bash without start-up files, whose prompt shows the last exit code ("[0]$ "), and without
// readline, so that the terminal is in its cooked mode while bash reads.
class ShellColours : public testing::Test {
protected:
    void SetUp() override {
        const auto shell = directory_.path() / "shell.sh";
        std::ofstream(shell) << "#!/bin/sh\nPS1='[$?]$ ' exec bash --norc --noprofile --noediting -i\n";
        chmod(shell.c_str(), 0700);
        session_.emplace(shell.string(), std::vector<EnvironmentChange>{{"HOME", directory_.path().string()}});
        ASSERT_TRUE(session_->wait_for_text("[0]$", wait_limit)) << screen().screen_text();
    }

    const VtermScreen& screen() const { return session_->screen(); }

    int row_of(std::string_view text) const {
        for (int row = screen().rows() - 1; row >= 0; --row) {
            if (screen().row_text(row).find(text) != std::string::npos) {
                return row;
            }
        }
        return -1;
    }

    void type_until(std::string_view keys, std::string_view text) {
        session_->type(keys);
        ASSERT_TRUE(session_->wait_for_text(text, wait_limit))
            << "no \"" << text << "\" after typing " << testing::PrintToString(std::string(keys)) << ":\n"
            << screen().screen_text();
    }

    // The row's every cell, to the right edge, on the terminal's own background or on black.
    void expect_row_background(int row, bool black, std::string_view what) const {
        ASSERT_GE(row, 0) << what << ":\n" << screen().screen_text();
        for (int column = 0; column < PtySession::columns; ++column) {
            const int background = screen().cell(row, column).background;
            if (black ? background == pc_colour::terminal_default : background != pc_colour::terminal_default) {
                ADD_FAILURE() << what << " (row " << row << ", \"" << screen().row_text(row) << "\") is "
                              << (black ? "not black" : "not on the terminal's own background") << " from column "
                              << column << ":\n"
                              << screen().screen_text();
                return;
            }
        }
    }

    TempDirectory directory_{"shell-colours-test"};
    std::optional<PtySession> session_;
};

TEST_F(ShellColours, TheShellsLinesInItsOwnColoursAndTheQuizsBlackAfterFg) {
    type_until(program_path("quiz") + "\r", "3) ");
    type_until("\x1a", "[148]$");
    ASSERT_TRUE(session_->wait_until([&] { return (session_->mode().c_lflag & ICANON) != 0; }, wait_limit));
    expect_row_background(row_of("Stopped"), false, "the shell's line at Ctrl+Z");
    expect_row_background(row_of("[148]$"), false, "the prompt while the quiz is stopped");

    session_->type("fg\r");
    // Going on, the quiz takes the keys in its own mode: before it, the shell's would echo them.
    ASSERT_TRUE(session_->wait_until([&] { return (session_->mode().c_lflag & ICANON) == 0; }, wait_limit))
        << "the quiz did not go on:\n"
        << screen().screen_text();
    type_until("1", "Kysymys 2");
    // From the line the quiz went on on, down to the bottom.
    for (int row = row_of("[148]$ fg") + 2; row < screen().rows(); ++row) {
        expect_row_background(row, true, "the quiz's screen after fg");
    }

    type_until("\x03", "[255]$");
    expect_row_background(row_of("[255]$"), false, "the prompt after Ctrl+C");
}

}  // namespace
