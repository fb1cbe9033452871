// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The quiz's final line, typed at as a user corrects a typing: Backspace takes
// back each character, down to the first, and no further.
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

}  // namespace
