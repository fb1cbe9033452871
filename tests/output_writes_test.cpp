// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The quiz's output goes out in one write for each wait: its write calls
// counted by the kernel (syscw in /proc/PID/io; the quiz writes to nothing but
// its terminal), with the quiz in a pseudo-terminal; into a file, where the
// file's open description has come to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "harness/piped_run.h"
#include "harness/process.h"
#include "harness/pty_session.h"
#include "harness/read_file.h"
#include "harness/temp_directory.h"
#include "tests/quiz_answers.h"

namespace {

long write_calls(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long value = -1;
    while (io >> name >> value && name != "syscw:") {
    }
    return name == "syscw:" ? value : -1;
}

// The quiz shows question `number` and waits for its key below the options.
bool waits_at_question(PtySession& quiz, std::size_t number) {
    return quiz.wait_until([&] {
        const VtermScreen& screen = quiz.screen();
        return screen.screen_text().find("Kysymys " + std::to_string(number)) != std::string::npos &&
               screen.cursor_column() == 0 && screen.cursor_row() > 0 &&
               screen.row_text(screen.cursor_row() - 1).starts_with("3) ");
    });
}

// Each key typed once its question waits: the answer's verdict, the count and
// the next question go out in one write, the title and question 1 in one.
TEST(OutputWrites, OneWriteForEachWaitForAKey) {
    PtySession quiz(program_path("quiz"));
    const std::string answers = right_answers();
    for (std::size_t question = 1; question <= 5; ++question) {
        ASSERT_TRUE(waits_at_question(quiz, question)) << "question " << question;
        EXPECT_EQ(write_calls(quiz.program_pid()), static_cast<long>(question)) << "at question " << question;
        quiz.type(answers.substr(question - 1, 1));
    }
}

// Keys typed ahead are no wait: their answers go out together, in writes as
// large as the output buffer (4 KiB) and the terminal take, not one a piece.
TEST(OutputWrites, AnswersToKeysTypedAheadGoOutTogether) {
    PtySession quiz(program_path("quiz"));
    ASSERT_TRUE(waits_at_question(quiz, 1));
    quiz.type(right_answers());
    ASSERT_TRUE(quiz.wait_for_line("Made By: VARTEK & Pelmar"));
    const long most_writes = static_cast<long>(quiz.output().size() / 1024) + 2;
    EXPECT_LE(write_calls(quiz.program_pid()), most_writes) << quiz.output().size() << " bytes";
    quiz.type("\r");
    EXPECT_EQ(quiz.wait_for_exit(), 0);
}

// Into a file opened for appending, as `quiz >> log` opens it: what the file held stays, the quiz's text after it.
TEST(OutputWrites, IntoAFileOpenedForAppendingTheTextGoesAfterWhatItHeld) {
    const std::string keys = right_answers() + "\r";
    const TempDirectory directory("output-writes-test");
    const std::string log_path = (directory.path() / "log").string();
    std::ofstream(log_path) << "before\n";
    Descriptor log(open(log_path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    ASSERT_TRUE(log.is_open());
    Pipe input = make_pipe();
    ASSERT_EQ(write(input.write_end.get(), keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    input.write_end.reset();
    ChildProcess quiz = start_process({{program_path("quiz")}, {}}, {input.read_end.get(), log.get()});
    EXPECT_EQ(quiz.wait(), 0);
    EXPECT_EQ(read_file(log_path), "before\n" + run_with_pipes(program_path("quiz"), keys).output);
}

}  // namespace
