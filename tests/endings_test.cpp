// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Every way each program can end, with the program run from a shell in a
// pseudo-terminal: the exit code, "^C" where the break path runs, and the
// terminal left in the mode it was found in, with the flags of the open files
// the shell shares with the program as it had them.
#include <gtest/gtest.h>

#include <termios.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "harness/environment.h"
#include "harness/pty_session.h"
#include "harness/read_file.h"
#include "harness/sound_config_pipe.h"
#include "tests/quiz_answers.h"

namespace {

// A program that ends when its terminal goes away uses milliseconds; one that spins uses all it gets.
constexpr double hang_up_cpu_budget_seconds = 1.0;

bool is_raw(const termios& mode) { return (mode.c_lflag & (ECHO | ICANON)) == 0; }

// xterm's "meta sends Escape" (mode 1036) after the output, for a user whose
// own setting is `users_setting`: set (h), reset (l), saved (s) and restored
// (r) as xterm does, with one saved value. libvterm does not keep the mode.
bool meta_sends_escape_after(std::string_view output, bool users_setting) {
    bool setting = users_setting;
    bool saved = users_setting;
    constexpr std::string_view introducer = "\x1b[?1036";
    for (std::size_t at = output.find(introducer); at != std::string_view::npos; at = output.find(introducer, at + 1)) {
        switch (at + introducer.size() < output.size() ? output[at + introducer.size()] : '\0') {
            case 'h':
                setting = true;
                break;
            case 'l':
                setting = false;
                break;
            case 's':
                saved = setting;
                break;
            case 'r':
                setting = saved;
                break;
        }
    }
    return setting;
}

// True when the program's output leaves the user's own setting in force, whichever it is.
bool users_meta_setting_in_force(std::string_view output) {
    return !meta_sends_escape_after(output, false) && meta_sends_escape_after(output, true);
}

// True when it leaves the mode on, whichever the user's setting was.
bool meta_sends_escape_on(std::string_view output) {
    return meta_sends_escape_after(output, false) && meta_sends_escape_after(output, true);
}

enum class Moment {
    first_question,   // the quiz shows question 1 and waits for its answer
    final_wait,       // the quiz has shown the credits and waits for Enter
    keyboard_at_end,  // the quiz's standard input is at its end from the start; the screen is the terminal
    during_sweep,     // the sweep is held inside its first tone
};

enum class Ending {
    by_itself,
    keys,                // typed at the terminal
    signal,              // sent to the program
    terminal_closed,     // the terminal goes away; the shell passes SIGHUP on
    suspend_and_resume,  // Ctrl+Z, then SIGCONT as the shell's fg sends it; then the quiz is finished
};

struct EndingCase {
    std::string name;
    std::string program;
    Moment moment;
    Ending ending;
    std::string keys;
    int signal_number;
    int exit_code;
    // How the screen's text ends (a sweep's: all of it); unread when the terminal is closed.
    std::string screen_ends_with;
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

constexpr const char* question_one_end = "3) Ateenassa";
constexpr const char* credits = "Made By: VARTEK & Pelmar";

const std::string at_question = std::string(question_one_end) + "\n^C";
const std::string at_final_wait = std::string(credits) + "\n^C";

std::vector<EndingCase> ending_cases() {
    std::vector<EndingCase> cases = {
        {"QuizEnterAtTheFinalWait", "quiz", Moment::final_wait, Ending::keys, "\r", 0, 0, credits},
        {"QuizInterruptKeyAtAQuestion", "quiz", Moment::first_question, Ending::keys, "\x03", 0, 255, at_question},
        {"QuizInterruptKeyAtTheFinalWait", "quiz", Moment::final_wait, Ending::keys, "\x03", 0, 255, at_final_wait},
        {"QuizQuitKeyAtAQuestion", "quiz", Moment::first_question, Ending::keys, "\x1c", 0, 255, at_question},
        {"QuizSigtermAtAQuestion", "quiz", Moment::first_question, Ending::signal, "", SIGTERM, 255, at_question},
        {"QuizSigtermAtTheFinalWait", "quiz", Moment::final_wait, Ending::signal, "", SIGTERM, 255, at_final_wait},
        {"QuizSighupAtAQuestion", "quiz", Moment::first_question, Ending::signal, "", SIGHUP, 255, at_question},
        {"QuizTerminalClosedAtAQuestion", "quiz", Moment::first_question, Ending::terminal_closed, "", 0, 255, ""},
        {"QuizTerminalClosedAtTheFinalWait", "quiz", Moment::final_wait, Ending::terminal_closed, "", 0, 255, ""},
        {"QuizEndOfInput", "quiz", Moment::keyboard_at_end, Ending::by_itself, "", 0, 255, at_question},
        {"QuizSuspendAndResumeAtAQuestion", "quiz", Moment::first_question, Ending::suspend_and_resume, "", 0, 0,
         credits},
    };
    for (const std::string program : {"sweep1", "sweep2", "sweep3"}) {
        const auto during_sweep = [&](const std::string& how, Ending ending, int signal_number, int exit_code,
                                      const std::string& screen) {
            cases.push_back(
                {program + how, program, Moment::during_sweep, ending, "", signal_number, exit_code, screen});
        };
        during_sweep("EndsByItself", Ending::by_itself, 0, 0, "");
        during_sweep("SigintDuringTheSweep", Ending::signal, SIGINT, 255, "^C");
        during_sweep("SigtermDuringTheSweep", Ending::signal, SIGTERM, 255, "^C");
        during_sweep("SigquitDuringTheSweep", Ending::signal, SIGQUIT, 255, "^C");
        during_sweep("SighupDuringTheSweep", Ending::signal, SIGHUP, 255, "^C");
        during_sweep("TerminalClosedDuringTheSweep", Ending::terminal_closed, 0, 255, "");
    }
    return cases;
}

// The foreground of the first cell of the last row whose text is `text`; -2 when no row is.
int foreground_of_line(const VtermScreen& screen, std::string_view text) {
    for (int row = screen.rows() - 1; row >= 0; --row) {
        if (screen.row_text(row) == text) {
            return screen.cell(row, 0).foreground;
        }
    }
    return -2;
}

std::string without_trailing_newlines(std::string text) {
    text.erase(text.find_last_not_of('\n') + 1);
    return text;
}

class Endings : public testing::TestWithParam<EndingCase> {};

TEST_P(Endings, ExitCodeBreakShownAndTerminalModeRestored) {
    const EndingCase& c = GetParam();
    // A program that drops the configuration pipe early fails the test rather than killing it.
    std::signal(SIGPIPE, SIG_IGN);
    SoundConfigPipe sound_config;
    PtySession job(program_path(c.program), {{"ALSA_CONFIG_PATH", sound_config.path()}}, SessionLeader::shell,
                   c.moment == Moment::keyboard_at_end ? Keyboard::at_end : Keyboard::terminal);

    switch (c.moment) {
        case Moment::first_question:
            ASSERT_TRUE(job.wait_for_line(question_one_end));
            break;
        case Moment::final_wait:
            job.type(right_answers());
            ASSERT_TRUE(job.wait_for_line(credits));
            break;
        case Moment::keyboard_at_end:
            break;
        case Moment::during_sweep:
            ASSERT_TRUE(sound_config.hold_program(read_file(test_data_path("alsa-capture.conf"))));
            break;
    }
    if (c.moment != Moment::keyboard_at_end) {
        EXPECT_TRUE(is_raw(job.mode())) << "the program's own mode while it runs";
    }
    if (c.program == "quiz" && c.moment != Moment::keyboard_at_end) {
        EXPECT_TRUE(job.wait_until([&] { return meta_sends_escape_on(job.output()); }))
            << "Alt sends Esc while it runs";
    }

    switch (c.ending) {
        case Ending::by_itself:
            break;
        case Ending::keys:
            job.type(c.keys);
            break;
        case Ending::signal:
            job.send_signal(c.signal_number);
            break;
        case Ending::terminal_closed:
            ASSERT_TRUE(job.close_terminal());
            break;
        case Ending::suspend_and_resume:
            job.type("\x1a");
            ASSERT_TRUE(job.wait_until([&] { return job.stopped(); }));
            EXPECT_EQ(job.stream_flags_now(), job.stream_flags_before())
                << "the flags of the open files the shell shares while suspended";
            EXPECT_TRUE(same_mode(job.mode(), cooked_mode())) << "the user's own mode while suspended";
            EXPECT_TRUE(job.wait_until([&] { return users_meta_setting_in_force(job.output()); }))
                << "the user's Alt setting while suspended";
            EXPECT_EQ(job.screen().pen(), ScreenCell{}) << "the terminal's own colours while suspended";
            job.send_signal(SIGCONT);
            ASSERT_TRUE(job.wait_until([&] { return is_raw(job.mode()); }))
                << "the program's mode again after resuming";
            EXPECT_TRUE(job.wait_until([&] { return meta_sends_escape_on(job.output()); }))
                << "Alt sends Esc again after resuming";
            EXPECT_EQ(job.screen().pen().background, pc_colour::cube_black) << "the black again after resuming";
            job.type(right_answers().substr(0, 1));
            ASSERT_TRUE(job.wait_for_text("HEY YOUR RIGHT!"));
            EXPECT_EQ(foreground_of_line(job.screen(), right_answers().substr(0, 1)), pc_colour::light_green)
                << "the answer's echo in its colour again after resuming";
            job.type(right_answers().substr(1) + "\r");
            break;
    }
    sound_config.release();

    EXPECT_EQ(job.wait_for_exit(), c.exit_code);
    EXPECT_EQ(job.stream_flags_after_end(), job.stream_flags_before())
        << "the flags of the open files the shell shares, as it had them";
    if (c.ending == Ending::terminal_closed) {
        EXPECT_LT(job.cpu_seconds(), hang_up_cpu_budget_seconds) << "the program must not spin";
        return;
    }
    EXPECT_TRUE(same_mode(job.mode(), cooked_mode())) << "the terminal's mode as it was found";
    EXPECT_TRUE(users_meta_setting_in_force(job.output())) << "the user's Alt setting as it was found";
    EXPECT_EQ(job.screen().pen(), ScreenCell{}) << "the terminal's own colours for the shell's text after";
    const std::string screen = without_trailing_newlines(job.screen().screen_text());
    if (c.moment == Moment::during_sweep) {
        EXPECT_EQ(screen, c.screen_ends_with) << "a sweep writes nothing but the break's \"^C\"";
        EXPECT_EQ(job.output().find('\x1b'), std::string::npos) << "nor any escape sequence";
    } else {
        EXPECT_TRUE(screen.ends_with(c.screen_ends_with)) << screen;
        EXPECT_EQ(screen.find("^C") != std::string::npos, c.exit_code == 255) << screen;
    }
    if (c.program == "quiz") {
        const bool at_credits = c.moment == Moment::final_wait || c.ending == Ending::suspend_and_resume;
        EXPECT_EQ(foreground_of_line(job.screen(), at_credits ? credits : question_one_end), pc_colour::green)
            << "what the quiz wrote keeps its colours";
    }
    if (c.ending == Ending::suspend_and_resume) {
        EXPECT_NE(screen.find("Tyypillä on about 60 oikeeta vastausta."), std::string::npos)
            << "the quiz carries on after resuming: " << screen;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, Endings, testing::ValuesIn(ending_cases()),
                         [](const testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

}  // namespace
