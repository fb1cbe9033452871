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
#include <sstream>
#include <string>
#include <vector>

#include "console/edges/audio_device.h"
#include "harness/piped_run.h"
#include "harness/process.h"
#include "harness/pty_session.h"
#include "harness/read_file.h"
#include "harness/temp_directory.h"
#include "harness/wait.h"
#include "harness/wav_capture.h"
#include "tests/pc_keys.h"
#include "tests/quiz_answers.h"
#include "tests/quiz_first_block.h"
#include "tests/sweep_samples.h"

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
    // White (15) is a colour of its own, not blinking: the title stays in it as the verdict blinks.
    const auto title_white = [&] { return quiz.screen().cell(0, 0).foreground == pc_colour::white; };
    for (int half = 0; half < 2; ++half) {
        EXPECT_TRUE(quiz.wait_until([&] { return verdict_in(pc_colour::red); }, wine_limit)) << "shown, " << half;
        EXPECT_TRUE(title_white()) << "shown, " << half;
        EXPECT_TRUE(quiz.wait_until([&] { return verdict_in(pc_colour::black); }, wine_limit)) << "hidden, " << half;
        EXPECT_TRUE(title_white()) << "hidden, " << half;
    }
    EXPECT_EQ(quiz.screen().row_text(8), "A");
}

// A console whose buffer keeps many more rows than its window, as conhost's
// 9001: the verdicts in the window blink however many went out of it. Read in
// the console itself through the probe, the window far down the buffer (past
// row 360: from the 31st verdict on), and never through the pseudo-terminal,
// whose copy of a window moving down so tall a buffer wine redraws with rows
// out of place when it is slow.
TEST(WindowsQuiz, VerdictsBlinkInATallConsoleAfter35WrongAnswers) {
    const TempDirectory directory("windows-tall-console");
    const std::filesystem::path log_path = directory.path() / "verdicts.log";
    PtySession quiz(
        wine_command("console_probe", {"--buffer-rows", "1000", "--watch", "YOU", log_path.string(), "quiz.exe"}),
        wine_environment());
    wait_for_question(quiz, "3) Ateenassa");
    quiz.type(wrong_answers().substr(0, 35));
    // A line of the log: "top ROW:" and " ROW=ATTRIBUTE" for each verdict in the window.
    const auto window_seen_in = [&](const std::string& attribute) {
        std::istringstream log(read_file(log_path));
        for (std::string line; std::getline(log, line);) {
            int top = 0;
            std::istringstream fields(line);
            std::string word;
            fields >> word >> top >> word;
            std::size_t verdicts = 0;
            bool all = true;
            for (std::string verdict; fields >> verdict; ++verdicts) {
                all = all && verdict.substr(verdict.find('=') + 1) == attribute;
            }
            if (top > 360 && verdicts >= 2 && all) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(quiz.wait_until([&] { return window_seen_in("4"); }, wine_limit)) << "shown\n" << read_file(log_path);
    EXPECT_TRUE(quiz.wait_until([&] { return window_seen_in("0"); }, wine_limit)) << "hidden\n" << read_file(log_path);
}

// The verdict comes shown, in red, and only then goes hidden: the blink starts in its shown half. Read in the
// console itself through the probe, which looks every 20 ms, well within the half's 250 ms.
TEST(WindowsQuiz, YouSuckComesShownBeforeItBlinks) {
    const TempDirectory directory("windows-verdict-shown");
    const std::filesystem::path log_path = directory.path() / "verdicts.log";
    PtySession quiz(wine_command("console_probe", {"--watch", "YOU", log_path.string(), "quiz.exe"}),
                    wine_environment());
    wait_for_question(quiz, "3) Ateenassa");
    quiz.type("a");
    // The first line of the log with a verdict in it: "top ROW: ROW=ATTRIBUTE".
    const auto first_verdict = [&] {
        std::istringstream log(read_file(log_path));
        for (std::string line; std::getline(log, line);) {
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos) {
                return line.substr(equals + 1, line.find_first_of(" \r", equals) - equals - 1);
            }
        }
        return std::string();
    };
    ASSERT_TRUE(wait_until(
        wine_limit, [&] { return !first_verdict().empty(); }, sleeping(10ms)))
        << read_file(log_path);
    EXPECT_EQ(first_verdict(), "4") << read_file(log_path);
    quiz.type("\x03");
    EXPECT_EQ(quiz.wait_for_exit(wine_limit), 255);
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

// With NO_COLOR nothing blinks: the title keeps its attribute through forty looks of the probe (800 ms, more
// than three halves of a blink). Read in the console itself.
TEST(WindowsQuiz, NoColorBlinksNothing) {
    const TempDirectory directory("windows-no-color-blink");
    const std::filesystem::path log_path = directory.path() / "title.log";
    PtySession quiz(
        wine_command("console_probe", {"--watch-every-look", "TUPERALOMINA", log_path.string(), "quiz.exe"}),
        wine_environment({{"NO_COLOR", "1"}}));
    wait_for_question(quiz, "3) Ateenassa");
    // The title's attribute at each look that saw it.
    const auto title_attributes = [&] {
        std::vector<std::string> attributes;
        std::istringstream log(read_file(log_path));
        for (std::string line; std::getline(log, line);) {
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos) {
                attributes.push_back(line.substr(equals + 1, line.find_first_of(" \r", equals) - equals - 1));
            }
        }
        return attributes;
    };
    ASSERT_TRUE(wait_until(
        wine_limit, [&] { return title_attributes().size() >= 40; }, sleeping(10ms)));
    const std::vector<std::string> attributes = title_attributes();
    EXPECT_EQ(std::count(attributes.begin(), attributes.end(), attributes.front()),
              static_cast<std::ptrdiff_t>(attributes.size()))
        << read_file(log_path);
    quiz.type("\x03");
    EXPECT_EQ(quiz.wait_for_exit(wine_limit), 255);
}

// The clear blanks the whole window, its bottom row too.
TEST(WindowsQuiz, TheClearBlanksTheWholeWindow) {
    PtySession quiz(wine_command("console_probe", {"--mark-bottom-row", "quiz.exe"}), wine_environment());
    ASSERT_TRUE(quiz.wait_for_text("MARK", wine_limit)) << "the probe marked no row";
    wait_for_question(quiz, "3) Ateenassa");
    EXPECT_EQ(quiz.screen().screen_text().find("MARK"), std::string::npos) << quiz.screen().screen_text();
}

// A key that the PC gives as two codes answers two questions: 0 the second
// (wrong), its second code the third, echoed as the code page 437 glyph of that code.
TEST(WindowsQuiz, TwoCodeKeysAnswerTwoQuestions) {
    for (const PcKey& key : pc_keys()) {
        SCOPED_TRACE(key.name);
        ASSERT_EQ(key.first_code, 0);
        PtySession quiz(wine_command("quiz"), wine_environment());
        wait_for_question(quiz, "3) Ateenassa");
        quiz.type("1" + key.bytes);
        ASSERT_TRUE(quiz.wait_for_text("3) Kreikka", wine_limit)) << "question 4 never came";
        const std::vector<std::string> question2 = quiz.screen().lines_from("Kysymys 2");
        const std::vector<std::string> question3 = quiz.screen().lines_from("Kysymys 3");
        ASSERT_GT(question2.size(), 8u);
        ASSERT_GT(question3.size(), 6u);
        EXPECT_EQ(question2[8], "YOU SUCK!") << "the zero code answers question 2";
        EXPECT_EQ(question3[6], key.second_code_echo);
    }
}

// What the probe printed after the label, on a line of its own; empty when it printed none.
std::string probe_line(const PtySession& probe, const std::string& label) {
    const std::vector<std::string> lines = probe.screen().all_lines();
    const auto found =
        std::find_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(label, 0) == 0; });
    return found == lines.end() ? std::string() : found->substr(label.size());
}

// The consoles a program starts in: wine's as it makes one, and one in which
// every setting the programs change differs from both wine's and the
// programs' own (window and mouse input only, output with no wrapping, yellow
// on blue, code page 850).
const struct ConsoleStart {
    const char* name;
    std::vector<std::string> probe_options;
    const char* state;
} console_starts[] = {
    {"wine's console", {}, "input 1f7 output 3 attributes 7 code page 437"},
    {"a console of the user's own",
     {"--state", "18", "1", "1e", "850"},
     "input 18 output 1 attributes 1e code page 850"},
};

// The program under the probe, in the console the start sets up.
std::vector<std::string> probed(const ConsoleStart& start, const std::string& program) {
    std::vector<std::string> arguments = start.probe_options;
    arguments.push_back(program + ".exe");
    return wine_command("console_probe", arguments);
}

// The console's state before the program and after it, as the probe shows them.
void expect_console_given_back(const PtySession& probe, const ConsoleStart& start) {
    ASSERT_EQ(probe_line(probe, "console before: "), start.state) << start.name << "\n" << probe.screen().screen_text();
    EXPECT_EQ(probe_line(probe, "console after: "), start.state) << start.name;
}

// Sixty answers typed at once, then the final line: the quiz ends with 0 and gives the console back.
TEST(WindowsQuiz, WholeRunTypedAheadEndsWithZeroAndTheConsoleGivenBack) {
    for (const ConsoleStart& start : console_starts) {
        SCOPED_TRACE(start.name);
        PtySession quiz(probed(start, "quiz"), wine_environment());
        wait_for_question(quiz, "3) Ateenassa");
        quiz.type(wrong_answers());
        // A key lost leaves the quiz waiting at a question; a slow run, further on each time.
        ASSERT_TRUE(quiz.wait_for_text("Made By: VARTEK & Pelmar", wine_limit)) << quiz.screen().screen_text();
        const std::vector<std::string> lines = quiz.screen().all_lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Kysymys 60"), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Tyypillä on about 0 oikeeta vastausta."), lines.end());
        quiz.type("ok\r");
        EXPECT_EQ(quiz.wait_for_exit(wine_limit), 0);
        expect_console_given_back(quiz, start);
    }
}

// Ctrl+C, as wine passes it on (SIGINT to the program, the console's CTRL_C_EVENT), ends the quiz with 255.
TEST(WindowsQuiz, BreakEndsWith255AndGivesTheConsoleBack) {
    for (const ConsoleStart& start : console_starts) {
        SCOPED_TRACE(start.name);
        PtySession quiz(probed(start, "quiz"), wine_environment());
        wait_for_question(quiz, "3) Ateenassa");
        quiz.type("a");
        ASSERT_TRUE(quiz.wait_for_text("Kysymys 2", wine_limit));
        ASSERT_TRUE(quiz.wait_for_text("3) Ville Ritola", wine_limit));
        quiz.type("\x03");
        EXPECT_EQ(quiz.wait_for_exit(wine_limit), 255);
        EXPECT_NE(quiz.output().find("^C"), std::string::npos);
        expect_console_given_back(quiz, start);
    }
}

// A sweep changes the console's input mode too, and gives it back.
TEST(WindowsSweeps, GiveTheConsoleBack) {
    for (const ConsoleStart& start : console_starts) {
        SCOPED_TRACE(start.name);
        PtySession sweep(probed(start, "sweep1"),
                         wine_environment({{"ALSA_CONFIG_PATH", test_data_path("alsa-no-device.conf")}}));
        EXPECT_EQ(sweep.wait_for_exit(wine_limit), 0);
        expect_console_given_back(sweep, start);
    }
}

// While the quiz waits for a key, the console gives keys as they are pressed: no line input, no echo, no
// mouse or window events, no Quick Edit, Ctrl+C still the console's break; whatever the console was set to.
TEST(WindowsQuiz, WaitsForKeysWithLineInputAndEchoOffAndCtrlCTheBreak) {
    const struct {
        const ConsoleStart& start;
        const char* mode_while_waiting;
    } cases[] = {{console_starts[0], "1a1"}, {console_starts[1], "81"}};
    const TempDirectory directory("windows-input-mode");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.name);
        const std::filesystem::path log_path = directory.path() / "input-mode.log";
        std::vector<std::string> command = c.start.probe_options;
        command.insert(command.end(), {"--watch-input-mode", log_path.string(), "quiz.exe"});
        PtySession quiz(wine_command("console_probe", command), wine_environment());
        wait_for_question(quiz, "3) Ateenassa");
        const auto mode_seen = [&] {
            std::istringstream log(read_file(log_path));
            for (std::string mode; log >> mode;) {
                if (mode == c.mode_while_waiting) {
                    return true;
                }
            }
            return false;
        };
        // The probe looks at the mode every 20 ms, after the screen may have shown the question.
        EXPECT_TRUE(wait_until(wine_limit, mode_seen, sleeping(10ms))) << read_file(log_path);
        quiz.type("\x03");
        EXPECT_EQ(quiz.wait_for_exit(wine_limit), 255);
        expect_console_given_back(quiz, c.start);
    }
}

// Output that is not a console is the plain text, the Linux build's byte for byte.
TEST(WindowsQuiz, RedirectedOutputIsThePlainText) {
    const std::string keys = right_answers() + "\n";
    const PipedRun linux_run = run_with_pipes(program_path("quiz"), keys);
    const PipedRun windows_run = run_with_pipes(wine_command("quiz"), keys, wine_environment());
    EXPECT_EQ(windows_run.exit_code, 0);
    EXPECT_EQ(windows_run.output, linux_run.output);
}

// Output into a pipe its reader has closed, and keys that never come: the failed write ends the quiz
// with 255, as a break does, rather than leaving it waiting for a key with nowhere to write.
TEST(WindowsQuiz, OutputGoneEndsTheQuizWith255) {
    Pipe input = make_pipe();
    Pipe output = make_pipe();
    output.read_end.reset();
    ChildProcess quiz =
        start_process({wine_command("quiz"), wine_environment()}, {input.read_end.get(), output.write_end.get()});
    output.write_end.reset();
    ASSERT_TRUE(quiz.wait_for(wine_limit)) << "the quiz still waits with its output gone";
    EXPECT_EQ(quiz.exit_code(), 255);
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
        ASSERT_EQ(capture.sample_rate_hz, console::preferred_sample_rate_hz);
        ASSERT_EQ(capture.channels, 1u);
        // Wine writes silence to the device while nothing plays: the sweep is what lies between.
        const std::vector<std::int16_t> expected = sweep_samples(program);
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

TEST(WindowsSweeps, WithoutASoundDeviceRunSilently) {
    for (const std::string program : {"sweep1", "sweep2", "sweep3"}) {
        SCOPED_TRACE(program);
        const PipedRun run = run_with_pipes(
            wine_command(program), "", wine_environment({{"ALSA_CONFIG_PATH", test_data_path("alsa-no-device.conf")}}));
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.output, "");
    }
}

// How long the probe saw the program run, in ms; -1 when it said nothing.
long long probed_run_ms(const std::vector<std::string>& command) {
    PtySession probe(command, wine_environment({{"ALSA_CONFIG_PATH", test_data_path("alsa-no-device.conf")}}));
    probe.wait_for_exit(wine_limit);
    const std::string ran = probe_line(probe, "ran for: ");
    return ran.empty() ? -1 : std::stoll(ran);
}

// Silence keeps a sweep's timing: at least its length, and not much more than
// a program that does nothing (the probe's usage message) takes to run. The
// bound is generous for two busy cores, and still shuts out a wait that runs
// on to the next whole second.
TEST(WindowsSweeps, WithoutASoundDeviceLastTheirLength) {
    constexpr long long slack_ms = 600;
    const long long floor_ms = probed_run_ms(wine_command("console_probe", {"console_probe.exe"}));
    ASSERT_GE(floor_ms, 0);
    for (const std::string program : {"sweep1", "sweep2", "sweep3"}) {
        SCOPED_TRACE(program);
        const auto length_ms =
            static_cast<long long>(sweep_samples(program).size() / (console::preferred_sample_rate_hz / 1000));
        const long long ran_ms = probed_run_ms(wine_command("console_probe", {program + ".exe"}));
        EXPECT_GE(ran_ms, length_ms);
        EXPECT_LE(ran_ms, floor_ms + length_ms + slack_ms) << "a program that does nothing ran " << floor_ms << " ms";
    }
}

}  // namespace
