// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The Windows build's programs under wine, as users run the Linux build: in a
// pseudo-terminal read back through libvterm (wine draws its console there),
// through pipes, and the sweeps through ALSA's file plugin, which wine plays to.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "console/core/tone_synth.h"
#include "harness/piped_run.h"
#include "harness/pty_session.h"
#include "harness/temp_directory.h"
#include "harness/wav_capture.h"
#include "sweep/play_sweep.h"
#include "sweep/sweep_programs.h"
#include "tests/quiz_answers.h"
#include "tests/quiz_first_block.h"
#include "tests/synth_samples.h"

namespace {

using namespace std::chrono_literals;

// The first start in a prefix takes seconds; a whole run on two busy cores many more.
constexpr auto wine_limit = 60s;

// $WINDOWS_BIN_DIR/name.exe, which CTest sets.
std::vector<std::string> wine_command(const std::string& program, const std::vector<std::string>& arguments = {}) {
    const char* directory = std::getenv("WINDOWS_BIN_DIR");
    std::vector<std::string> command = {
        "wine", std::string(directory ? directory : "build-windows/bin") + "/" + program + ".exe"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// The conditions wine runs the programs in: the prefix the fixture made (WINEPREFIX, from CTest),
// no X display, no debug messages on the screen, a UTF-8 locale for the console's glyphs.
std::vector<EnvironmentChange> wine_environment(std::vector<EnvironmentChange> more = {}) {
    std::vector<EnvironmentChange> changes = {{"WINEDEBUG", "-all"}, {"LANG", "C.UTF-8"}, {"DISPLAY", std::nullopt}};
    changes.insert(changes.end(), more.begin(), more.end());
    return changes;
}

// Wine's console takes the terminal into raw mode a little after the program starts:
// keys are typed once it has, so that the terminal's own echo shows none.
bool console_is_raw(const PtySession& session) { return (session.mode().c_lflag & (ECHO | ICANON)) == 0; }

void wait_for_question(PtySession& quiz, const std::string& last_option) {
    ASSERT_TRUE(quiz.wait_for_text(last_option, wine_limit)) << quiz.screen().screen_text();
    ASSERT_TRUE(quiz.wait_until([&] { return console_is_raw(quiz); }, wine_limit));
}

TEST(WindowsQuiz, FirstBlockInItsColours) {
    PtySession quiz(wine_command("quiz"), wine_environment());
    wait_for_question(quiz, "3) Ateenassa");
    expect_rows(quiz.screen().screen_rows(), 0, first_question_rows());
}

// Console attributes cannot blink: the quiz hides and shows the cells itself.
TEST(WindowsQuiz, YouSuckBlinksOnAndOff) {
    PtySession quiz(wine_command("quiz"), wine_environment());
    wait_for_question(quiz, "3) Ateenassa");
    quiz.type("a");
    ASSERT_TRUE(quiz.wait_for_text("Kysymys 2", wine_limit));
    const auto verdict_in = [&](int foreground) {
        for (int column = 0; column < 9; ++column) {
            if (quiz.screen().cell(10, column).foreground != foreground) {
                return false;
            }
        }
        return quiz.screen().row_text(10) == "YOU SUCK!";
    };
    for (int half = 0; half < 2; ++half) {
        EXPECT_TRUE(quiz.wait_until([&] { return verdict_in(pc_colour::red); }, wine_limit)) << "shown, " << half;
        EXPECT_TRUE(quiz.wait_until([&] { return verdict_in(pc_colour::black); }, wine_limit)) << "hidden, " << half;
    }
    EXPECT_EQ(quiz.screen().row_text(8), "A");
}

// The cells the blink thread hides and shows move up with the screen: once the next
// question has scrolled it, the verdict still blinks where it now stands.
TEST(WindowsQuiz, YouSuckBlinksWhereTheScrollTookIt) {
    PtySession quiz(wine_command("quiz"), wine_environment());
    wait_for_question(quiz, "3) Ateenassa");
    quiz.type("a" + right_answers().substr(1, 1));
    ASSERT_TRUE(quiz.wait_for_text("3) Suomi", wine_limit));
    const auto verdict_in = [&](int foreground) {
        for (int row = 0; row < PtySession::rows; ++row) {
            if (quiz.screen().row_text(row) == "YOU SUCK!") {
                return row < 10 && quiz.screen().cell(row, 0).foreground == foreground &&
                       quiz.screen().cell(row, 8).foreground == foreground;
            }
        }
        return false;
    };
    for (int half = 0; half < 2; ++half) {
        ASSERT_TRUE(quiz.wait_until([&] { return verdict_in(pc_colour::red); }, wine_limit))
            << "shown, " << half << "\n"
            << quiz.screen().screen_text();
        ASSERT_TRUE(quiz.wait_until([&] { return verdict_in(pc_colour::black); }, wine_limit))
            << "hidden, " << half << "\n"
            << quiz.screen().screen_text();
    }
}

// With NO_COLOR the quiz keeps the colours the user gave the console (here cmd's
// `color 1E`, yellow on blue): its clear paints with them, not with black.
TEST(WindowsQuiz, NoColorClearsInTheConsolesOwnColours) {
    const std::string quiz_path = wine_command("quiz")[1];
    PtySession quiz({"wine", "cmd", "/c", "color 1E && " + quiz_path}, wine_environment({{"NO_COLOR", "1"}}));
    wait_for_question(quiz, "3) Ateenassa");
    for (const int row : {0, 12, PtySession::rows - 1}) {
        EXPECT_EQ(quiz.screen().cell(row, PtySession::columns - 1).background, pc_colour::blue) << row;
    }
    EXPECT_EQ(quiz.screen().cell(0, 0).foreground, pc_colour::yellow);
}

// A key that the PC gives as two codes answers two questions: 0 the second
// (wrong), its scan code the third, echoed as the code page 437 glyph of that code.
TEST(WindowsQuiz, TwoCodeKeysAndAltAnswerTwoQuestions) {
    const struct {
        const char* name;
        std::string key;
        const char* second_code_echo;
    } cases[] = {
        {"Alt+N: scan code 49", "\x1bn", "1"},
        {"F1: 59", "\x1bOP", ";"},
        {"Up: 72", "\x1b[A", "H"},
        {"F11: the BIOS's 133", "\x1b[23~", "à"},
        {"F12: the BIOS's 134", "\x1b[24~", "å"},
    };
    for (const auto& c : cases) {
        PtySession quiz(wine_command("quiz"), wine_environment());
        wait_for_question(quiz, "3) Ateenassa");
        quiz.type("1" + c.key);
        ASSERT_TRUE(quiz.wait_for_text("3) Kreikka", wine_limit)) << c.name << ": question 4 never came";
        const std::vector<std::string> question2 = quiz.screen().lines_from("Kysymys 2");
        const std::vector<std::string> question3 = quiz.screen().lines_from("Kysymys 3");
        ASSERT_GT(question2.size(), 8u) << c.name;
        ASSERT_GT(question3.size(), 6u) << c.name;
        EXPECT_EQ(question2[8], "YOU SUCK!") << c.name << ": the zero code answers question 2";
        EXPECT_EQ(question3[6], c.second_code_echo) << c.name;
    }
}

// The console's state before the quiz and after it, as the probe shows them.
void expect_console_given_back(const PtySession& probe) {
    const std::vector<std::string> lines = probe.screen().all_lines();
    const auto state_line = [&](const std::string& label) {
        const auto found = std::find_if(lines.begin(), lines.end(),
                                        [&](const std::string& line) { return line.rfind(label, 0) == 0; });
        return found == lines.end() ? std::string() : found->substr(label.size());
    };
    const std::string before = state_line("console before: ");
    ASSERT_NE(before, "") << probe.screen().screen_text();
    EXPECT_EQ(state_line("console after: "), before);
}

// Sixty answers typed at once, then the final line: the quiz ends with 0 and gives the console back.
TEST(WindowsQuiz, WholeRunTypedAheadEndsWithZeroAndTheConsoleGivenBack) {
    PtySession quiz(wine_command("console_probe", {"quiz.exe"}), wine_environment());
    wait_for_question(quiz, "3) Ateenassa");
    quiz.type(wrong_answers());
    // A key lost leaves the quiz waiting at a question; a slow run, further on each time.
    ASSERT_TRUE(quiz.wait_for_text("Made By: VARTEK & Pelmar", wine_limit)) << quiz.screen().screen_text();
    const std::vector<std::string> lines = quiz.screen().all_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Kysymys 60"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Tyypillä on about 0 oikeeta vastausta."), lines.end());
    quiz.type("ok\r");
    EXPECT_EQ(quiz.wait_for_exit(wine_limit), 0);
    expect_console_given_back(quiz);
}

// Ctrl+C, as wine passes it on (SIGINT to the program, the console's CTRL_C_EVENT), ends the quiz with 255.
TEST(WindowsQuiz, BreakEndsWith255AndGivesTheConsoleBack) {
    PtySession quiz(wine_command("console_probe", {"quiz.exe"}), wine_environment());
    wait_for_question(quiz, "3) Ateenassa");
    quiz.type("a");
    ASSERT_TRUE(quiz.wait_for_text("Kysymys 2", wine_limit));
    ASSERT_TRUE(quiz.wait_for_text("3) Ville Ritola", wine_limit));
    quiz.type("\x03");
    EXPECT_EQ(quiz.wait_for_exit(wine_limit), 255);
    EXPECT_NE(quiz.output().find("^C"), std::string::npos);
    expect_console_given_back(quiz);
}

// Output that is not a console is the plain text, the Linux build's byte for byte.
TEST(WindowsQuiz, RedirectedOutputIsThePlainText) {
    const std::string keys = right_answers() + "\n";
    const PipedRun linux_run = run_with_pipes(program_path("quiz"), keys);
    const PipedRun windows_run = run_with_pipes(wine_command("quiz"), keys, wine_environment());
    EXPECT_EQ(windows_run.exit_code, 0);
    EXPECT_EQ(windows_run.output, linux_run.output);
}

// The samples the speaker makes of a sweep: the core's synthesiser fed as the program feeds it.
std::vector<std::int16_t> reference_samples(const std::string& program) {
    const SweepProgram& chosen = program == "sweep1" ? sweep1 : program == "sweep2" ? sweep2 : sweep3;
    SweepVariables variables = chosen.initial_variables;
    console::ToneSynth synth(48000);
    std::vector<std::int16_t> samples;
    play_sweep(
        chosen.loop, variables, [&](std::uint16_t hz) { synth.tone_on(hz); },
        [&](std::uint16_t ms) { render_ms(synth, ms, samples); }, [&] { synth.tone_off(); });
    return samples;
}

TEST(WindowsSweeps, PlayTheCoresSamplesThroughWaveOut) {
    const TempDirectory directory("windows-sweep-test");
    for (const std::string program : {"sweep1", "sweep2", "sweep3"}) {
        SCOPED_TRACE(program);
        const std::filesystem::path capture_path = directory.path() / (program + ".wav");
        const PipedRun run = run_with_pipes(wine_command(program), "",
                                            wine_environment({{"ALSA_CONFIG_PATH", test_data_path("alsa-capture.conf")},
                                                              {"ALSA_CAPTURE_FILE", capture_path.string()}}));
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.output, "");
        const Capture capture = read_capture(capture_path);
        ASSERT_EQ(capture.sample_rate_hz, 48000u);
        ASSERT_EQ(capture.channels, 1u);
        // Wine writes silence to the device while nothing plays: the sweep is what lies between.
        const std::vector<std::int16_t> expected = reference_samples(program);
        const auto sounding = [](std::int16_t sample) { return sample != 0; };
        const auto first_expected = std::find_if(expected.begin(), expected.end(), sounding);
        const auto first_captured = std::find_if(capture.samples.begin(), capture.samples.end(), sounding);
        ASSERT_NE(first_captured, capture.samples.end()) << "nothing was played";
        const auto expected_length = expected.end() - first_expected;
        ASSERT_GE(capture.samples.end() - first_captured, expected_length);
        EXPECT_TRUE(std::equal(first_expected, expected.end(), first_captured)) << "the samples differ";
        EXPECT_TRUE(std::all_of(first_captured + expected_length, capture.samples.end(), [](std::int16_t sample) {
            return sample == 0;
        })) << "nothing after the sweep";
    }
}

TEST(WindowsSweeps, WithoutASoundDeviceRunSilentlyForTheirLength) {
    for (const std::string program : {"sweep1", "sweep2", "sweep3"}) {
        SCOPED_TRACE(program);
        const std::size_t length_ms = reference_samples(program).size() / 48;
        const auto start = std::chrono::steady_clock::now();
        const PipedRun run = run_with_pipes(
            wine_command(program), "", wine_environment({{"ALSA_CONFIG_PATH", test_data_path("alsa-no-device.conf")}}));
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.output, "");
        EXPECT_GE(static_cast<std::size_t>(elapsed.count()), length_ms) << "silence keeps the sweep's timing";
    }
}

}  // namespace
