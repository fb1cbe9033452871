// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The quiz's final line, typed at as a user corrects a typing: Backspace takes
// back each character, down to the first, and no further; the window narrowed
// under it, the next character goes on at the new width.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "harness/environment.h"
#include "harness/pty_session.h"
#include "tests/quiz_answers.h"

namespace {

using namespace std::chrono_literals;

TEST(FinalLine, BackspaceTakesBackEachCharacterDownToTheFirst) {
    PtySession quiz(program_path("quiz"));
    quiz.type(right_answers());
    ASSERT_TRUE(quiz.wait_for_line("Made By: VARTEK & Pelmar", 30s)) << quiz.screen().screen_text();
    const int row = quiz.screen().cursor_row();
    const struct {
        const char* keys;
        const char* line;
    } steps[] = {
        {"ab", "ab"}, {"\x7f", "a"}, {"\x7f", ""}, {"\x7f", ""}, {"c", "c"},
    };
    for (const auto& step : steps) {
        quiz.type(step.keys);
        EXPECT_TRUE(quiz.wait_until([&] {
            return quiz.screen().row_text(row) == step.line &&
                   quiz.screen().cursor_column() == static_cast<int>(std::string(step.line).size());
        })) << "after "
            << step.keys << ": " << quiz.screen().row_text(row);
    }
    quiz.type("\r");
    EXPECT_EQ(quiz.wait_for_exit(), 0);
}

// Thirty characters typed, then the window narrowed to twenty columns: the next character takes the last
// column, as the PC's would, and the line goes on at the start of the next row.
TEST(FinalLine, TypingGoesOnAtTheNewWidthOnceTheWindowNarrows) {
    PtySession quiz(program_path("quiz"));
    quiz.type(right_answers());
    ASSERT_TRUE(quiz.wait_for_line("Made By: VARTEK & Pelmar", 30s)) << quiz.screen().screen_text();
    const std::string typed(30, 'x');
    quiz.type(typed);
    ASSERT_TRUE(quiz.wait_until([&] { return quiz.screen().cursor_column() == 30; }));
    quiz.resize(20);
    quiz.type("yzw");
    EXPECT_TRUE(quiz.wait_until([&] {
        const VtermScreen& screen = quiz.screen();
        const int row = screen.cursor_row();
        return row > 0 && screen.row_text(row) == "zw" && screen.row_text(row - 1) == std::string(19, 'x') + "y";
    })) << quiz.screen().screen_text();
    quiz.type("\r");
    EXPECT_EQ(quiz.wait_for_exit(), 0);
}

}  // namespace
