// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A stop and a continue sent close together, before the quiz can act on the
// stop: the real quiz, run from a shell in a pseudo-terminal, must go on
// either way, never left stopped by a stop that it carried out after the
// continue had come.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "harness/environment.h"
#include "harness/pty_session.h"
#include "tests/quiz_answers.h"

namespace {

constexpr int pairs = 200;

// The count line after the answer to question `answered`, all answered right.
std::string count_line(std::size_t answered) { return "about " + std::to_string(answered) + " oikeeta vastausta."; }

// One pair before each answer; each answer is judged only by a quiz that goes
// on, so a pair that leaves it stopped fails at once, before a later
// continue could free it. As many quizzes as the pairs need, each to its end.
TEST(StopAndContinue, TwoHundredQuickPairsNeverLeaveTheQuizStopped) {
    const std::string answers = right_answers();
    for (int sent = 0; sent < pairs;) {
        PtySession job(program_path("quiz"), {}, SessionLeader::shell);
        ASSERT_TRUE(job.wait_for_text("Kysymys 1"));
        for (std::size_t answered = 0; answered < answers.size(); ++answered) {
            if (sent < pairs) {
                job.send_signal(SIGTSTP);
                job.send_signal(SIGCONT);
                ++sent;
            }
            job.type(answers.substr(answered, 1));
            ASSERT_TRUE(job.wait_for_text(count_line(answered + 1)))
                << "after pair " << sent << ", the quiz " << (job.stopped() ? "is stopped" : "does not go on");
        }
        job.type("\r");
        ASSERT_EQ(job.wait_for_exit(), 0);
        EXPECT_TRUE(same_mode(job.mode(), cooked_mode())) << "the terminal's mode as it was found";
    }
}

}  // namespace
