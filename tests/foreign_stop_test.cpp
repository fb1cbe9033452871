// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A stop that is not the quiz's own (SIGSTOP from another shell, or a debugger),
// during which the shell puts the terminal back in its cooked mode: when it goes
// on, the quiz takes the terminal into its mode again, so a key answers at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "harness/environment.h"
#include "harness/pty_session.h"
#include "tests/quiz_answers.h"

namespace {

TEST(ForeignStop, AKeyAnswersAtOnceAfterTheShellResetTheTerminalDuringTheStop) {
    PtySession quiz(program_path("quiz"));
    ASSERT_TRUE(quiz.wait_for_line("3) Ateenassa")) << quiz.screen().screen_text();
    quiz.send_signal(SIGSTOP);
    ASSERT_TRUE(quiz.wait_until([&] { return quiz.stopped(); }));
    // The shell's reset, on the quiz's own terminal.
    const std::string terminal = "/proc/" + std::to_string(quiz.program_pid()) + "/fd/0";
    const int descriptor = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(descriptor, 0) << terminal;
    const termios cooked = cooked_mode();
    EXPECT_EQ(tcsetattr(descriptor, TCSANOW, &cooked), 0);
    close(descriptor);
    quiz.send_signal(SIGCONT);
    quiz.type(right_answers().substr(0, 1));
    EXPECT_TRUE(quiz.wait_for_text("HEY YOUR RIGHT!")) << quiz.screen().screen_text();
}

}  // namespace
