// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The real quiz, typed at in a pseudo-terminal and read back through a terminal emulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "harness/latin1_locale.h"
#include "harness/piped_run.h"
#include "harness/pty_session.h"
#include "harness/read_file.h"
#include "harness/temp_directory.h"
#include "harness/wait.h"
#include "tests/quiz_answers.h"
#include "tests/quiz_first_block.h"

namespace {

using namespace std::chrono_literals;

using namespace pc_colour;

TEST(QuizEndToEnd, FirstBlockRightAnswer) {
    PtySession quiz(program_path("quiz"));
    ASSERT_TRUE(quiz.wait_for_text("3) Ateenassa"));
    expect_rows(quiz.screen().screen_rows(), 0, first_question_rows());
    // The last option's line end may come in a later read than its text.
    EXPECT_TRUE(quiz.wait_until([&] { return quiz.screen().cursor_row() == 8 && quiz.screen().cursor_column() == 0; }))
        << "the wait for the key starts below the options";

    quiz.type("1");
    ASSERT_TRUE(quiz.wait_for_text("Kysymys 2"));
    expect_rows(quiz.screen().screen_rows(), 8, first_answer_rows("1", true));
}

// The window narrowed at the first question: the lines after wrap at the new width, where the PC
// moves on at once, so a line as long as the width is followed by an empty row. Narrowed to
// question 2's length, its text fills a row, and its options start after an empty one.
TEST(QuizEndToEnd, LinesAfterTheWindowNarrowsWrapAtTheNewWidth) {
    PtySession quiz(program_path("quiz"));
    ASSERT_TRUE(quiz.wait_for_text("3) Ateenassa"));
    // Code page 437: a column a byte.
    const int width = static_cast<int>(question_bank[1].text.size());
    quiz.resize(width);
    quiz.type(right_answers().substr(0, 1));
    const auto question_2_row = [&] {
        for (int row = 0; row + 2 < quiz.screen().rows(); ++row) {
            if (quiz.screen().row_text(row).starts_with("Kuka suomalainen")) {
                return row;
            }
        }
        return -1;
    };
    const auto options_shown = [&] {
        const int question_row = question_2_row();
        for (int row = question_row + 1; question_row >= 0 && row < quiz.screen().rows(); ++row) {
            if (quiz.screen().row_text(row).starts_with("3) ")) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(quiz.wait_until(options_shown)) << quiz.screen().screen_text();
    const VtermScreen& screen = quiz.screen();
    const int row = question_2_row();
    EXPECT_EQ(screen.cell(row, width - 1).glyph, "?") << "the question fills the row";
    EXPECT_EQ(screen.row_text(row + 1), "") << screen.screen_text();
    EXPECT_TRUE(screen.row_text(row + 2).starts_with("1) ")) << screen.screen_text();
}

// The PC's black screen on any terminal's background: every cell, the blank ones too.
TEST(QuizEndToEnd, TheWholeScreenIsPaintedBlack) {
    PtySession quiz(program_path("quiz"));
    ASSERT_TRUE(quiz.wait_for_text("3) Ateenassa"));
    for (int row = 0; row < PtySession::rows; ++row) {
        for (int column = 0; column < PtySession::columns; ++column) {
            ASSERT_EQ(quiz.screen().cell(row, column).background, cube_black) << "row " << row << " column " << column;
        }
    }
}

TEST(QuizEndToEnd, FirstBlockWrongAnswerInLowerCase) {
    PtySession quiz(program_path("quiz"));
    ASSERT_TRUE(quiz.wait_for_text("3) Ateenassa"));
    quiz.type("a");
    ASSERT_TRUE(quiz.wait_for_text("Kysymys 2"));
    const std::vector<ScreenRow> screen = quiz.screen().screen_rows();
    expect_rows(screen, 0, first_question_rows());
    expect_rows(screen, 8, first_answer_rows("A", false));
}

struct FullRun {
    const char* name;
    std::string keys;
    std::string final_count;
};

void PrintTo(const FullRun& run, std::ostream* out) { *out << run.name; }

class QuizFullRun : public testing::TestWithParam<FullRun> {};

// All 60 keys typed ahead at once: each answers the next question in order.
TEST_P(QuizFullRun, SixtyQuestionsInOrderThenCreditsAndEnter) {
    const FullRun& run = GetParam();
    PtySession quiz(program_path("quiz"));
    quiz.type(run.keys);
    ASSERT_TRUE(quiz.wait_for_text("Made By: VARTEK & Pelmar", state_limit));
    quiz.read_for(100ms);
    EXPECT_FALSE(quiz.wait_for_exit(0ms)) << "a single key must not end the final wait";

    const std::vector<std::string> lines = quiz.screen().all_lines();
    std::vector<std::string> headers;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(headers), [](const std::string& line) {
        return line.rfind("Kysymys ", 0) == 0 && line.size() > 8 &&
               line.find_first_not_of("0123456789", 8) == std::string::npos;
    });
    ASSERT_EQ(headers.size(), 60u);
    for (int number = 1; number <= 60; ++number) {
        EXPECT_EQ(headers[number - 1], "Kysymys " + std::to_string(number));
    }
    const auto credits = std::find(lines.begin(), lines.end(), "Made By: VARTEK & Pelmar");
    ASSERT_NE(credits, lines.end());
    EXPECT_EQ(*(credits - 1), "");
    EXPECT_EQ(*(credits - 2), "Tyypillä on about " + run.final_count + " oikeeta vastausta.");

    const VtermScreen& screen = quiz.screen();
    const int credits_row = quiz.screen().cursor_row() - 1;
    expect_rows(screen.screen_rows(), static_cast<std::size_t>(credits_row), {{{"Made By: VARTEK & Pelmar", green}}});

    quiz.type("ok");
    ASSERT_TRUE(quiz.wait_for_text("\nok"));
    quiz.type("\r");
    EXPECT_EQ(quiz.wait_for_exit(), 0);
    EXPECT_TRUE(same_mode(quiz.mode(), cooked_mode()));
    EXPECT_EQ(quiz.screen().row_text(0).empty(), false) << "the screen is not cleared at the end";
}

INSTANTIATE_TEST_SUITE_P(Answers, QuizFullRun,
                         testing::Values(FullRun{"AllRight", right_answers(), "60"},
                                         FullRun{"AllWrong", wrong_answers(), "0"}),
                         [](const testing::TestParamInfo<FullRun>& info) { return info.param.name; });

// The same text as into a pipe, where the terminal takes no escape sequences.
TEST(QuizEndToEnd, DumbTerminalGetsThePlainText) {
    const PipedRun piped = run_with_pipes(program_path("quiz"), right_answers() + "\n");
    std::string expected;
    for (char byte : piped.output) {
        expected += byte == '\n' ? "\r\n" : std::string(1, byte);  // the terminal's own output processing
    }
    const struct {
        const char* name;
        std::vector<EnvironmentChange> environment;
    } cases[] = {
        {"TERM=dumb", {{"TERM", "dumb"}}},
        {"TERM empty", {{"TERM", ""}}},
        {"TERM unset", {{"TERM", std::nullopt}}},
    };
    for (const auto& c : cases) {
        PtySession quiz(program_path("quiz"), c.environment);
        // Typed once the quiz waits, so that the terminal's own echo of cooked mode shows none of it.
        ASSERT_TRUE(quiz.wait_for_text("3) Ateenassa")) << c.name;
        quiz.type(right_answers() + "\r");
        EXPECT_EQ(quiz.wait_for_exit(state_limit), 0) << c.name;
        EXPECT_EQ(quiz.output(), expected) << c.name;
        EXPECT_TRUE(same_mode(quiz.mode(), cooked_mode())) << c.name;
    }
}

TEST(QuizEndToEnd, NoColorKeepsTheScreenWithoutColours) {
    const struct {
        const char* name;
        const char* no_color;
        bool colours_shown;
        const char* clear;
    } cases[] = {
        {"NO_COLOR=1", "1", false, "\x1b[0m\x1b[H\x1b[2J"},
        {"NO_COLOR empty is as if unset", "", true, "\x1b[0m\x1b[40;48;5;16;25m\x1b[H\x1b[2J"},
    };
    // Any SGR but the reset, which is not a colour.
    const std::regex colour_sequence("\x1b\\[(?!0?m)[0-9;]*m");
    for (const auto& c : cases) {
        PtySession quiz(program_path("quiz"), {{"NO_COLOR", c.no_color}});
        ASSERT_TRUE(quiz.wait_for_text("3) Ateenassa")) << c.name;
        quiz.type(right_answers());
        // The credits and their line end come in two writes: wait for both, with the cursor below them.
        ASSERT_TRUE(quiz.wait_until(
            [&] {
                const VtermScreen& screen = quiz.screen();
                return screen.cursor_row() > 0 &&
                       screen.row_text(screen.cursor_row() - 1) == "Made By: VARTEK & Pelmar";
            },
            state_limit))
            << c.name;
        const int credits_row = quiz.screen().cursor_row() - 1;
        EXPECT_EQ(quiz.screen().row_text(credits_row - 2), "Tyypillä on about 60 oikeeta vastausta.") << c.name;
        EXPECT_EQ(quiz.screen().cell(credits_row, 0).foreground, c.colours_shown ? green : terminal_default) << c.name;
        quiz.type("\r");
        EXPECT_EQ(quiz.wait_for_exit(), 0) << c.name;
        EXPECT_EQ(std::regex_search(quiz.output(), colour_sequence), c.colours_shown) << c.name;
        EXPECT_NE(quiz.output().find(c.clear), std::string::npos)
            << c.name << ": the screen is still cleared, from the default attributes";
    }
}

// In a Latin-1 locale, in an 8-bit terminal: Latin-1 bytes, ASCII stand-ins,
// and no byte that the terminal takes for a control, so Esc's echo keeps the
// block's lines apart; a typed ä (0xE4) is read as ä.
TEST(QuizEndToEnd, Latin1LocaleInAnEightBitTerminal) {
    const Latin1Locale locale;
    PtySession quiz(program_path("quiz"), {{"LOCPATH", locale.locpath()}, {"LC_ALL", Latin1Locale::name}});
    ASSERT_TRUE(quiz.wait_for_text("3) Ateenassa"));
    quiz.type("\x1b");
    ASSERT_TRUE(quiz.wait_for_text("Kysymys 2"));
    quiz.type("\xE4");
    ASSERT_TRUE(quiz.wait_for_text("Kysymys 3"));
    const std::string& output = quiz.output();
    EXPECT_TRUE(std::none_of(output.begin(), output.end(), [](char byte) {
        return static_cast<unsigned char>(byte) >= 0x80 && static_cast<unsigned char>(byte) < 0xA0;
    })) << "no byte 0x80-0x9F";
    EXPECT_NE(output.find("Miss\xE4 j\xE4rjestettiin"), std::string::npos) << "ä is Latin-1's byte";

    VtermScreen eight_bit_terminal(PtySession::rows, PtySession::columns, false);
    eight_bit_terminal.feed(output);
    const std::vector<std::string> lines = eight_bit_terminal.all_lines();
    ASSERT_GE(lines.size(), 27u);
    const std::vector<std::string> first_blocks(lines.begin(), lines.begin() + 27);
    // libvterm's 8-bit mode shows a byte from 0xA0 up as its low seven bits: ä (0xE4) as d.
    // clang-format off
    const std::vector<std::string> expected = {
        "TUPERALOMINA V1.0", "", "Kysymys 1", "----------",
        "Missd jdrjestettiin ensimmdiset yleisurheilun MM-kisat?", "1) Helsingissd", "2) Pariisissa",
        "3) Ateenassa", "<", "", "YOU SUCK!", "", "Tyypilld on about 0 oikeeta vastausta.", "",
        "Kysymys 2", "----------", "Kuka suomalainen juoksi ensimmdisend 1500 metrin maailmanenndtyksen?",
        "1) Harri Larva", "2) Paavo Nurmi", "3) Ville Ritola", "d", "", "YOU SUCK!", "",
        "Tyypilld on about 0 oikeeta vastausta.", "", "Kysymys 3",
    };
    // clang-format on
    EXPECT_EQ(first_blocks, expected);
}

// A key that a PC gives as two codes answers two questions: the zero character
// question 2, the scan code question 3 at once.
TEST(QuizEndToEnd, TwoCodeKeyAnswersTwoQuestions) {
    const struct {
        const char* name;
        std::string key;
        const char* second_code_echo;
        const char* second_verdict;
        const char* count_after;
    } cases[] = {
        {"Alt+N: scan code 49, '1'", "\x1bn", "1", "HEY YOUR RIGHT!", "Tyypillä on about 2 oikeeta vastausta."},
        {"NUL (Ctrl+Space, Ctrl+2): scan code 3, shown as its glyph", std::string(1, '\0'), "♥", "YOU SUCK!",
         "Tyypillä on about 1 oikeeta vastausta."},
    };
    for (const auto& c : cases) {
        PtySession quiz(program_path("quiz"));
        quiz.type("1" + c.key);
        ASSERT_TRUE(quiz.wait_for_text("3) Kreikka")) << c.name << ": question 4 never came";
        const std::vector<std::string> question2 = quiz.screen().lines_from("Kysymys 2");
        const std::vector<std::string> question3 = quiz.screen().lines_from("Kysymys 3");
        ASSERT_GT(question2.size(), 8u) << c.name;
        ASSERT_GT(question3.size(), 10u) << c.name;
        EXPECT_EQ(question2[6], "") << c.name << ": the zero character shows as an empty cell";
        EXPECT_EQ(question2[8], "YOU SUCK!") << c.name;
        EXPECT_EQ(question3[6], c.second_code_echo) << c.name;
        EXPECT_EQ(question3[8], c.second_verdict) << c.name;
        EXPECT_EQ(question3[10], c.count_after) << c.name;
    }
}

// A shell script in a folder of its own that runs the quiz ($QUIZ) as
// `command` does, for the redirections a user types.
class QuizScript {
public:
    explicit QuizScript(const std::string& command) {
        std::ofstream(path_) << "#!/bin/sh\n" << command << "\n";
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }

    std::string path() const { return path_.string(); }
    std::string output_path() const { return (directory_.path() / "output").string(); }
    std::string output() const { return read_file(output_path()); }

private:
    TempDirectory directory_{"quiz-script"};
    std::filesystem::path path_ = directory_.path() / "run";
};

// What the screen can show follows standard output, not the keyboard: from a
// terminal's keyboard into a file or a pipe, the plain text of a piped run.
TEST(QuizEndToEnd, OutputIntoAFileOrAPipeIsPlainTextThoughTheKeyboardIsATerminal) {
    const std::string keys = right_answers() + "\r";
    const std::string plain = run_with_pipes(program_path("quiz"), keys).output;
    const struct {
        const char* name;
        const char* command;
    } cases[] = {
        {"into a file", "exec \"$QUIZ\" > \"$OUTPUT\""},
        {"into a pipe", "\"$QUIZ\" | cat > \"$OUTPUT\""},
    };
    for (const auto& c : cases) {
        const QuizScript script(c.command);
        PtySession session(script.path(), {{"QUIZ", program_path("quiz")}, {"OUTPUT", script.output_path()}});
        // Typed once the keyboard is in the quiz's mode, so that the terminal echoes none of it.
        ASSERT_TRUE(session.wait_until([&] { return (session.mode().c_lflag & ICANON) == 0; })) << c.name;
        session.type(keys);
        EXPECT_EQ(session.wait_for_exit(state_limit), 0) << c.name;
        const std::string output = script.output();
        EXPECT_EQ(output.find('\x1b'), std::string::npos) << c.name << ": no escape sequence";
        EXPECT_EQ(output, plain) << c.name;
        EXPECT_TRUE(same_mode(session.mode(), cooked_mode())) << c.name;
    }
}

// The mirror: keys from a pipe, the screen a terminal, in colour.
TEST(QuizEndToEnd, PipedKeysOntoATerminalGiveTheColourScreen) {
    const QuizScript script("printf 1 | \"$QUIZ\"");
    PtySession session(script.path(), {{"QUIZ", program_path("quiz")}});
    EXPECT_EQ(session.wait_for_exit(), 255) << "the input's end after one answer";
    expect_rows(session.screen().screen_rows(), 0, first_question_rows());
    EXPECT_EQ(session.screen().cell(1, 40).background, cube_black);
    EXPECT_EQ(session.screen().row_text(10), "HEY YOUR RIGHT!");
}

TEST(QuizEndToEnd, EscAnswersAtOnceAndShowsItsGlyph) {
    PtySession quiz(program_path("quiz"));
    ASSERT_TRUE(quiz.wait_for_text("3) Ateenassa"));
    quiz.type("\x1b");
    ASSERT_TRUE(quiz.wait_for_text("Kysymys 2"));
    EXPECT_EQ(quiz.screen().row_text(8), "←");
    EXPECT_EQ(quiz.screen().row_text(10), "YOU SUCK!");
}

// Whatever the key, it is echoed on the row below the options and judged.
TEST(QuizEndToEnd, EveryKeyIsAnAnswer) {
    const struct {
        const char* name;
        std::string key;
        std::vector<std::string> rows_from_echo;  // rows 8 onwards
    } cases[] = {
        {"right digit", "1", {"1", "", "HEY YOUR RIGHT!"}},
        {"other digit", "3", {"3", "", "YOU SUCK!"}},
        {"digit outside the options", "7", {"7", "", "YOU SUCK!"}},
        {"space", " ", {"", "", "YOU SUCK!"}},
        {"Enter leaves the echo line empty", "\r", {"", "", "YOU SUCK!"}},
        {"Backspace leaves the echo line empty", "\x7f", {"", "", "YOU SUCK!"}},
        {"bell leaves the echo line empty", "\x07", {"", "", "YOU SUCK!"}},
        {"Tab shows its glyph", "\t", {"○", "", "YOU SUCK!"}},
        {"line feed adds a line", "\n", {"", "", "", "YOU SUCK!"}},
        {"a letter beyond ASCII keeps its case", "ä", {"ä", "", "YOU SUCK!"}},
    };
    for (const auto& c : cases) {
        PtySession quiz(program_path("quiz"));
        ASSERT_TRUE(quiz.wait_for_text("3) Ateenassa")) << c.name;
        quiz.type(c.key);
        ASSERT_TRUE(quiz.wait_for_text("vastausta.")) << c.name;
        for (std::size_t i = 0; i < c.rows_from_echo.size(); ++i) {
            EXPECT_EQ(quiz.screen().row_text(8 + static_cast<int>(i)), c.rows_from_echo[i])
                << c.name << ", row " << 8 + i;
        }
    }
}

struct BreakCase {
    const char* name;
    std::string keys_before;  // typed before the break
    const char* wait_for;     // shown before the break is sent
    bool with_line_end;       // and its line end too, after which the quiz waits for a key
    const char* shown_after;  // the screen's text then ends with this
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

class QuizBreak : public testing::TestWithParam<BreakCase> {};

TEST_P(QuizBreak, CtrlCEndsWithCode255AndRestoresTheTerminal) {
    const BreakCase& c = GetParam();
    PtySession quiz(program_path("quiz"));
    quiz.type(c.keys_before);
    ASSERT_TRUE(c.with_line_end ? quiz.wait_for_line(c.wait_for, state_limit)
                                : quiz.wait_for_text(c.wait_for, state_limit));
    quiz.type("\x03");  // the terminal's interrupt key
    EXPECT_EQ(quiz.wait_for_exit(), 255);
    EXPECT_NE(quiz.screen().screen_text().find(c.shown_after), std::string::npos) << quiz.screen().screen_text();
    EXPECT_TRUE(same_mode(quiz.mode(), cooked_mode()));
}

INSTANTIATE_TEST_SUITE_P(
    Places, QuizBreak,
    testing::Values(BreakCase{"AtTheFirstQuestion", "", "3) Ateenassa", true, "3) Ateenassa\n^C\n"},
                    BreakCase{"AtTheFinalWait", right_answers(), "Made By: VARTEK & Pelmar", true,
                              "Made By: VARTEK & Pelmar\n^C\n"},
                    BreakCase{"WhileTypingTheFinalLine", right_answers() + "abc", "Made By: VARTEK & Pelmar\nabc",
                              false, "Made By: VARTEK & Pelmar\nabc^C\n"}),
    [](const testing::TestParamInfo<BreakCase>& info) { return info.param.name; });

TEST(QuizEndToEnd, ScriptedRunThroughPipes) {
    const PipedRun run = run_with_pipes(program_path("quiz"), right_answers() + "\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "no escape sequences into a pipe";
    EXPECT_EQ(run.output.rfind("TUPERALOMINA V1.0\n\nKysymys 1\n──────────\n", 0), 0u);
    EXPECT_NE(run.output.find("Tyypillä on about 60 oikeeta vastausta.\n\nMade By: VARTEK & Pelmar\n"),
              std::string::npos);
    EXPECT_TRUE(run.errors.empty());
}

TEST(QuizEndToEnd, EndOfPipedInputEndsAsTheBreakKey) {
    const PipedRun run = run_with_pipes(program_path("quiz"), "123");
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_NE(run.output.find("3) Kreikka\n^C\n"), std::string::npos) << run.output;
}

// An Esc as the last byte of piped input answers like any key, with nothing after it to wait for.
TEST(QuizEndToEnd, AnEscAtTheEndOfPipedInputIsAnAnswer) {
    const PipedRun run = run_with_pipes(program_path("quiz"), "\x1b");
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_NE(run.output.find("3) Ateenassa\n←\n\nYOU SUCK!\n"), std::string::npos) << run.output;
    EXPECT_TRUE(run.output.ends_with("3) Ville Ritola\n^C\n")) << run.output;
}

// Only the terminal's interrupt key breaks; byte 3 from a pipe is an ordinary answer.
TEST(QuizEndToEnd, ByteThreeFromAPipeIsAnAnswer) {
    const PipedRun run = run_with_pipes(program_path("quiz"), "\x03");
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_NE(run.output.find("3) Ateenassa\n♥\n\nYOU SUCK!\n"), std::string::npos) << run.output;
}

}  // namespace
