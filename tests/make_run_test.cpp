// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// `make run` as a player runs it, from a shell in a pseudo-terminal: every
// ending of the quiz ends make with 0 and no error of make's on the screen, and
// nothing comes before the quiz but the build's progress.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <sstream>
#include <string>

#include "harness/environment.h"
#include "harness/pty_session.h"
#include "harness/wait.h"
#include "tests/quiz_answers.h"

namespace {

using namespace std::chrono_literals;

// The first run builds the release build; on two busy cores that takes minutes.
constexpr auto build_limit = 15min;
constexpr auto wait_limit = state_limit;

enum class Ending {
    break_key,           // Ctrl+C at the first question
    enter,               // every answer, then Enter at the final wait
    suspend_and_resume,  // Ctrl+Z, then SIGCONT to the job as the shell's fg sends it, then Ctrl+C
    input_at_end,        // the quiz's standard input at its end from the start
};

struct MakeRunCase {
    std::string name;
    Ending ending;
    // How the screen's text ends.
    std::string screen_ends_with;
};

void PrintTo(const MakeRunCase& c, std::ostream* out) { *out << c.name; }

bool shows_title(const PtySession& job) {
    return job.screen().screen_text().find("TUPERALOMINA V1.0") != std::string::npos;
}

// The lines written before the quiz's title, without their escape sequences, that are not
// the build's progress ("[ 42%] ...", or make's note on compiler-made dependencies).
std::string lines_before_the_quiz_but_progress(const std::string& output) {
    const std::string text = std::regex_replace(output, std::regex("\x1b\\[[0-9;?]*[A-Za-z]"), "");
    std::istringstream before(text.substr(0, text.find("TUPERALOMINA V1.0")));
    const std::regex progress(R"(\[ *[0-9]+%\] .*|Consolidate compiler generated dependencies of target .*)");
    std::string others;
    for (std::string line; std::getline(before, line);) {
        line.erase(line.find_last_not_of("\r ") + 1);
        if (!line.empty() && !std::regex_match(line, progress)) {
            others += line + "\n";
        }
    }
    return others;
}

class MakeRun : public testing::TestWithParam<MakeRunCase> {};

TEST_P(MakeRun, EndsQuietlyWithZero) {
    const MakeRunCase& c = GetParam();
    PtySession job(program_path("make_run"), {}, SessionLeader::shell,
                   c.ending == Ending::input_at_end ? Keyboard::at_end : Keyboard::terminal);
    // A failed build is make's error, at once.
    job.wait_until([&] { return job.output().find("make: ***") != std::string::npos || shows_title(job); },
                   build_limit);
    ASSERT_TRUE(shows_title(job)) << job.output();
    EXPECT_EQ(lines_before_the_quiz_but_progress(job.output()), "") << "make printed more than the build's progress";
    switch (c.ending) {
        case Ending::break_key:
            ASSERT_TRUE(job.wait_for_text("Kysymys 1", wait_limit));
            job.type(right_answers().substr(0, 1));
            ASSERT_TRUE(job.wait_for_text("Kysymys 2", wait_limit));
            job.type("\x03");
            break;
        case Ending::enter:
            job.type(right_answers());
            ASSERT_TRUE(job.wait_for_text("Made By: VARTEK & Pelmar", wait_limit));
            job.type("\r");
            break;
        case Ending::suspend_and_resume:
            ASSERT_TRUE(job.wait_for_text("Kysymys 1", wait_limit));
            job.type("\x1a");
            ASSERT_TRUE(job.wait_until([&] { return job.stopped(); }, wait_limit)) << "make stops with the quiz";
            job.send_signal(SIGCONT);
            job.type(right_answers().substr(0, 1));
            ASSERT_TRUE(job.wait_for_text("Kysymys 2", wait_limit)) << "the quiz goes on after fg";
            job.type("\x03");
            break;
        case Ending::input_at_end:
            break;
    }
    EXPECT_EQ(job.wait_for_exit(wait_limit), 0);
    EXPECT_EQ(job.output().find("make: ***"), std::string::npos) << job.output();
    std::string screen = job.screen().screen_text();
    screen.erase(screen.find_last_not_of('\n') + 1);
    EXPECT_TRUE(screen.ends_with(c.screen_ends_with)) << "the quiz's last words are the last on the screen:\n"
                                                      << screen;
}

INSTANTIATE_TEST_SUITE_P(Endings, MakeRun,
                         testing::Values(MakeRunCase{"break_key", Ending::break_key, "^C"},
                                         MakeRunCase{"enter", Ending::enter, "Made By: VARTEK & Pelmar"},
                                         MakeRunCase{"suspend_and_resume", Ending::suspend_and_resume, "^C"},
                                         MakeRunCase{"input_at_end", Ending::input_at_end, "^C"}),
                         [](const testing::TestParamInfo<MakeRunCase>& info) { return info.param.name; });

}  // namespace
