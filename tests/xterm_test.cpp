// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The quiz in Debian's own xterm, on an X server of the test's own (Xvfb),
// typed at with xdotool and read back from xterm's dump of its screen, which
// gives each cell's colours as SGR sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "harness/environment.h"
#include "harness/latin1_locale.h"
#include "harness/process.h"
#include "harness/read_file.h"
#include "harness/temp_directory.h"
#include "harness/wait.h"
#include "harness/x_server.h"
#include "harness/xterm_dump.h"
#include "tests/quiz_answers.h"
#include "tests/quiz_first_block.h"

namespace {

using namespace std::chrono_literals;

constexpr auto wait_limit = state_limit;
constexpr auto poll_interval = 100ms;

using namespace pc_colour;

// The line the shell writes after the quiz.
constexpr std::string_view shell_text_after_quiz = "The shell after the quiz";

struct XtermOptions {
    // Resources beyond the test's own, as -xrm gives them.
    std::vector<std::string> resources;
    // Environment changes for xterm and the quiz in it.
    std::vector<EnvironmentChange> environment;
    // Shell commands run in xterm before the quiz.
    std::string before_quiz;
};

// An Xvfb of its own, an 80x25 xterm on it running the quiz from a shell, and
// the dump of xterm's screen on F12. After the quiz the shell writes its exit
// code to a file and a line to the terminal, and waits in the terminal's
// cooked mode, where typed keys echo.
// Each run ends every process it starts: xterm hangs up its shell and sleep
// as it ends, and then its X server.
class XtermSession {
public:
    explicit XtermSession(const XtermOptions& options) {
        const std::string dump_path = (directory_.path() / "dump").string();
        // The shell ignores the break keys, so that it outlives the quiz they end.
        const std::string command = "trap '' INT QUIT; " + options.before_quiz + "\"$QUIZ\"; echo $? > " +
                                    (directory_.path() / "exit_code").string() + "; echo '" +
                                    std::string(shell_text_after_quiz) + "'; exec sleep 600";
        // clang-format off
        std::vector<std::string> arguments = {
            "xterm", "-display", x_server_.display(), "-geometry", "80x25+0+0",
            "-xrm", "XTerm*printAttributes: 2",
            "-xrm", "XTerm*printerCommand: cat > " + dump_path + ".part && mv " + dump_path + ".part " + dump_path,
            "-xrm", "XTerm*VT100.translations: #override <Key>F12: print-everything()",
        };
        // clang-format on
        for (const std::string& resource : options.resources) {
            arguments.insert(arguments.end(), {"-xrm", resource});
        }
        arguments.insert(arguments.end(), {"-e", "/bin/sh", "-c", command});
        // NO_COLOR of the test run's own environment is not the case's: it is unset unless the case sets it.
        std::vector<EnvironmentChange> changes = {{"NO_COLOR", std::nullopt}};
        changes.insert(changes.end(), options.environment.begin(), options.environment.end());
        changes.push_back({"QUIZ", program_path("quiz")});
        changes.push_back({"DISPLAY", x_server_.display()});
        xterm_.emplace(start_process({arguments, changes}));
        // Without a window manager the keyboard goes to the window under the pointer.
        if (!wait_until(
                wait_limit,
                [&] {
                    return xdotool({"search", "--onlyvisible", "--class", "xterm"});
                },
                sleeping(poll_interval))) {
            throw std::runtime_error("xterm did not show its window");
        }
        xdotool({"mousemove", "40", "40"});
    }

    // Types the text as key presses.
    void type(const std::string& text) { xdotool({"type", "--delay", "30", "--", text}); }

    // Presses keys named as xdotool names them: "alt+a", "Escape".
    void key(const std::string& keys) { xdotool({"key", "--delay", "30", keys}); }

    // Dumps the screen until a row reads `text`; the dump's rows, saved lines first.
    std::optional<std::vector<ScreenRow>> wait_for_row(const std::string& text) {
        std::vector<ScreenRow> rows;
        const bool found = wait_until(
            wait_limit,
            [&] {
                rows = dump();
                return std::any_of(rows.begin(), rows.end(),
                                   [&](const ScreenRow& row) { return row_text(row) == text; });
            },
            sleeping(poll_interval));
        return found ? std::optional(rows) : std::nullopt;
    }

    // The quiz's exit code, once the shell has written it.
    std::optional<int> wait_for_quiz_exit() {
        const auto path = directory_.path() / "exit_code";
        std::string exit_code;
        if (!wait_until(
                wait_limit, [&] { return !(exit_code = read_file(path)).empty(); }, sleeping(poll_interval))) {
            return std::nullopt;
        }
        return std::stoi(exit_code);
    }

private:
    bool xdotool(const std::vector<std::string>& arguments) { return x_server_.xdotool(arguments, wait_limit); }

    std::vector<ScreenRow> dump() {
        const auto path = directory_.path() / "dump";
        std::filesystem::remove(path);
        key("F12");
        wait_until(
            wait_limit, [&] { return std::filesystem::exists(path); }, sleeping(poll_interval));
        return parse_xterm_dump(read_file(path));
    }

    TempDirectory directory_{"xterm-test"};
    // Declared in the order they start: xterm ends first, then its X server.
    XServer x_server_;
    std::optional<ChildProcess> xterm_;
};

// The rows from the quiz's title on.
std::vector<ScreenRow> from_title(const std::vector<ScreenRow>& rows) {
    const auto title = std::find_if(rows.begin(), rows.end(),
                                    [](const ScreenRow& row) { return row_text(row) == "TUPERALOMINA V1.0"; });
    return {title, rows.end()};
}

// The title, the first block and its answer as the PC shows them: the quiz's colours on black.
void expect_first_block_in_pc_colours(const std::vector<ScreenRow>& rows, const std::string& rule,
                                      const std::string& echo) {
    expect_rows(rows, 0, first_question_rows(rule), cube_black);
    expect_rows(rows, 8, first_answer_rows(echo, false), cube_black);
}

// WCAG's contrast ratio of two sRGB colours given as 0xRRGGBB.
double contrast(std::uint32_t a, std::uint32_t b) {
    const auto luminance = [](std::uint32_t rgb) {
        const auto linear = [](std::uint32_t channel) {
            const double value = channel / 255.0;
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(rgb >> 16) + 0.7152 * linear((rgb >> 8) & 0xFF) + 0.0722 * linear(rgb & 0xFF);
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// xterm's shipped palette (its colour resources' defaults), by the PC colour each stands for.
constexpr std::uint32_t xterm_palette[16] = {
    0x000000, 0x0000EE, 0x00CD00, 0x00CDCD, 0xCD0000, 0xCD00CD, 0xCDCD00, 0xE5E5E5,
    0x7F7F7F, 0x5C5CFF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// The PC's text palette in xterm's ANSI order, on a black screen with grey text.
const std::vector<std::string> pc_palette = {
    "XTerm*background: #000000", "XTerm*foreground: #AAAAAA", "XTerm*color0: #000000",  "XTerm*color1: #AA0000",
    "XTerm*color2: #00AA00",     "XTerm*color3: #AA5500",     "XTerm*color4: #0000AA",  "XTerm*color5: #AA00AA",
    "XTerm*color6: #00AAAA",     "XTerm*color7: #AAAAAA",     "XTerm*color8: #555555",  "XTerm*color9: #FF5555",
    "XTerm*color10: #55FF55",    "XTerm*color11: #FFFF55",    "XTerm*color12: #5555FF", "XTerm*color13: #FF55FF",
    "XTerm*color14: #55FFFF",    "XTerm*color15: #FFFFFF",
};

// A UTF-8 xterm with the PC's palette: the quiz looks as on the PC, though
// the shell left a colour set before it.
TEST(Xterm, DarkPcPalette) {
    XtermSession xterm({pc_palette, {{"LC_ALL", "C.UTF-8"}}, "printf '\\033[35;43m'; "});
    ASSERT_TRUE(xterm.wait_for_row("3) Ateenassa"));
    xterm.type("a");
    const auto rows = xterm.wait_for_row("Kysymys 2");
    ASSERT_TRUE(rows);
    expect_first_block_in_pc_colours(from_title(*rows), "──────────", "A");
}

// The colours a cell shows in xterm as Debian ships it: black on white where none is set.
std::uint32_t shown_foreground(const ScreenCell& cell) {
    return cell.foreground == terminal_default ? 0x000000 : xterm_palette[cell.foreground];
}

std::uint32_t shown_background(const ScreenCell& cell) {
    if (cell.background == cube_black) {
        return 0x000000;
    }
    return cell.background == terminal_default ? 0xFFFFFF : xterm_palette[cell.background];
}

// xterm as Debian ships it, black on white: the screen is painted black, on
// which the quiz's colours keep their contrast; after a break the shell's text
// is black on white again.
TEST(Xterm, LightDefault) {
    XtermSession xterm({{}, {{"LC_ALL", "C.UTF-8"}}, ""});
    ASSERT_TRUE(xterm.wait_for_row("3) Ateenassa"));
    // A wrong answer, then a right one: both verdicts are on the screen.
    xterm.type(std::string("a") + right_answers()[1]);
    const auto rows = xterm.wait_for_row("Kysymys 3");
    ASSERT_TRUE(rows);
    const std::vector<ScreenRow> quiz_rows = from_title(*rows);
    expect_first_block_in_pc_colours(quiz_rows, "──────────", "A");
    // Every glyph the quiz drew, against the cell behind it. xterm's blue2 on
    // black is 2.2:1, as the PC's own blue (1.6:1): the one colour whose
    // legibility is the terminal palette's, not the program's.
    std::set<int> foregrounds;
    for (const ScreenRow& row : quiz_rows) {
        for (const ScreenCell& cell : row) {
            if (cell.glyph != " " && cell.foreground != blue) {
                foregrounds.insert(cell.foreground);
                EXPECT_GE(contrast(shown_foreground(cell), shown_background(cell)), 3.0)
                    << row_text(row) << ": colour " << cell.foreground << " on " << cell.background;
            }
        }
    }
    EXPECT_EQ(foregrounds, (std::set<int>{white, yellow, light_cyan, green, light_green, light_blue, red}));

    // The quiz's last colour must not stay for the shell: light green on white is 1.4:1.
    xterm.key("ctrl+c");
    EXPECT_EQ(xterm.wait_for_quiz_exit(), 255);
    const auto after = xterm.wait_for_row(std::string(shell_text_after_quiz));
    ASSERT_TRUE(after);
    for (const ScreenRow& row : *after) {
        if (row_text(row) != shell_text_after_quiz) {
            continue;
        }
        for (const ScreenCell& cell : row) {
            EXPECT_TRUE(cell.foreground == terminal_default && cell.background == terminal_default && !cell.blink)
                << "the shell's text in the terminal's own colours, not colour " << cell.foreground << " on "
                << cell.background << " (" << contrast(shown_foreground(cell), shown_background(cell)) << ":1)";
        }
    }
}

// NO_COLOR: no colour at all, not even one the shell left set before the quiz.
TEST(Xterm, NoColorStartsFromTheDefaultColours) {
    XtermSession xterm({{}, {{"LC_ALL", "C.UTF-8"}, {"NO_COLOR", "1"}}, "printf '\\033[35;43m'; "});
    const auto rows = xterm.wait_for_row("3) Ateenassa");
    ASSERT_TRUE(rows);
    for (const ScreenRow& row : from_title(*rows)) {
        for (const ScreenCell& cell : row) {
            EXPECT_EQ(cell.foreground, terminal_default) << row_text(row);
            EXPECT_EQ(cell.background, terminal_default) << row_text(row);
        }
    }
}

// Debian's xterm sets the eighth bit for Alt; while the quiz runs Alt+A is
// Esc and "a", the PC's two codes: 0 answers question 2, and scan code 30
// (shown as its glyph) question 3 at once. Afterwards the user's setting is back.
TEST(Xterm, AltAsShipped) {
    XtermSession xterm({{}, {{"LC_ALL", "C.UTF-8"}}, ""});
    ASSERT_TRUE(xterm.wait_for_row("3) Ateenassa"));
    xterm.type("1");
    xterm.key("alt+a");
    auto rows = xterm.wait_for_row("Kysymys 4");
    ASSERT_TRUE(rows);
    const std::vector<ScreenRow> quiz = from_title(*rows);
    ASSERT_GE(quiz.size(), 45u);
    EXPECT_EQ(row_text(quiz[14]), "Kysymys 2");
    ASSERT_EQ(quiz[20].size(), 1u) << "the zero character's echo: a blank cell";
    EXPECT_EQ(quiz[20][0].glyph, " ");
    EXPECT_EQ(row_text(quiz[22]), "YOU SUCK!");
    EXPECT_EQ(row_text(quiz[26]), "Kysymys 3");
    EXPECT_EQ(row_text(quiz[32]), "▲") << "scan code 30's glyph";
    EXPECT_EQ(row_text(quiz[34]), "YOU SUCK!");

    xterm.key("ctrl+c");
    EXPECT_EQ(xterm.wait_for_quiz_exit(), 255);
    xterm.key("alt+a");
    EXPECT_TRUE(xterm.wait_for_row("á")) << "the shell's terminal echoes Alt+A as xterm ships it";
}

// An xterm in a Latin-1 locale: Latin-1 bytes, ASCII for the glyphs Latin-1
// lacks, and no byte that the terminal takes for a control. Esc's echo is "<"
// and the block's lines stay apart; a typed ä is read as ä.
TEST(Xterm, Latin1Locale) {
    const Latin1Locale locale;
    XtermSession xterm(
        {{}, {{"LOCPATH", locale.locpath()}, {"LC_ALL", Latin1Locale::name}, {"LANG", std::nullopt}}, ""});
    ASSERT_TRUE(xterm.wait_for_row("3) Ateenassa"));
    xterm.key("Escape");
    xterm.key("adiaeresis");
    const auto rows = xterm.wait_for_row("Kysymys 3");
    ASSERT_TRUE(rows);
    const std::vector<ScreenRow> quiz = from_title(*rows);
    expect_first_block_in_pc_colours(quiz, "----------", "<");
    EXPECT_EQ(row_text(quiz[4]), "Missä järjestettiin ensimmäiset yleisurheilun MM-kisat?");
    EXPECT_EQ(row_text(quiz[5]), "1) Helsingissä");
    EXPECT_EQ(row_text(quiz[8]), "<");
    EXPECT_EQ(row_text(quiz[12]), "Tyypillä on about 0 oikeeta vastausta.");
    EXPECT_EQ(row_text(quiz[14]), "Kysymys 2");
    EXPECT_EQ(row_text(quiz[20]), "ä");
    EXPECT_EQ(row_text(quiz[22]), "YOU SUCK!");
}

}  // namespace
