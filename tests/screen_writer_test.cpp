// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The screen writer, its byte buffer and the choice of screen kind, with tables
// of cases and the bytes they give.
#include "console/core/screen_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/core/counted_string.h"

namespace {

// One step of a script: a colour to set (or -1), then text to write, or a line end.
struct Step {
    int color = -1;
    std::string text;
    bool line_end = false;
};

// The bytes of the steps; with `after_clear`, those after a clear, which are not shown.
std::string render(const std::vector<Step>& steps, console::ScreenKind kind = console::ScreenKind::color,
                   int width = 80, bool after_clear = false,
                   console::ScreenDialect dialect = console::ScreenDialect::xterm) {
    console::ScreenWriter writer(kind, dialect, width);
    console::ByteBuffer out;
    if (after_clear) {
        writer.clear(out);
        out.clear();
    }
    for (const Step& step : steps) {
        if (step.color >= 0) {
            writer.set_color(static_cast<std::uint8_t>(step.color));
        }
        writer.text(step.text, out);
        if (step.line_end) {
            writer.line_end(out);
        }
    }
    return std::string(out.view());
}

TEST(ScreenWriter, ColoursBecomeSgrOnlyWhenTheyChange) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::string expected;
    } cases[] = {
        {"default colour writes no sequence", {{-1, "ab"}}, "ab"},
        {"yellow is bright yellow", {{14, "K"}}, "\x1b[93mK"},
        {"blue is ANSI blue", {{1, "-"}}, "\x1b[34m-"},
        {"light cyan", {{11, "H"}}, "\x1b[96mH"},
        {"white", {{15, "T"}}, "\x1b[97mT"},
        {"132 is red with blink", {{132, "Y"}}, "\x1b[31;5mY"},
        {"above 15 keeps the low bits and blinks", {{200, "x"}}, "\x1b[90;5mx"},
        {"16, the first above 15, is black with blink", {{16, "x"}}, "\x1b[30;5mx"},
        {"blink ends when the colour has none", {{132, "a"}, {2, "b"}}, "\x1b[31;5ma\x1b[32;25mb"},
        {"blink alone changes", {{4, "a"}, {132, "b"}, {4, "c"}}, "\x1b[31ma\x1b[5mb\x1b[25mc"},
        {"bright after blinking normal", {{132, "a"}, {15, "b"}}, "\x1b[31;5ma\x1b[97;25mb"},
        // The Linux console keeps the bold of a bright colour over a later normal one.
        {"a normal colour after a bright one ends the intensity", {{15, "T"}, {1, "-"}}, "\x1b[97mT\x1b[22;34m-"},
        {"and after dark grey, the first bright one", {{8, "a"}, {1, "b"}}, "\x1b[90ma\x1b[22;34mb"},
        {"bright after bright needs no 22", {{15, "a"}, {10, "b"}}, "\x1b[97ma\x1b[92mb"},
        {"normal after normal needs no 22", {{2, "a"}, {1, "b"}}, "\x1b[32ma\x1b[34mb"},
        {"blink alone after a bright colour needs no 22", {{12, "a"}, {140, "b"}}, "\x1b[91ma\x1b[5mb"},
        {"the longest change", {{143, "a"}, {4, "b"}}, "\x1b[97;5ma\x1b[22;31;25mb"},
        {"the same colour again adds nothing", {{2, "a"}, {2, "b"}}, "\x1b[32mab"},
        {"a colour with no text after it shows nothing", {{14, ""}, {2, "a"}}, "\x1b[32ma"},
        {"colour stays in force over a line end", {{10, "a", true}, {-1, "b"}}, "\x1b[92ma\r\nb"},
        {"control bytes need no colour", {{14, "\r\n"}, {2, "a"}}, "\r\n\x1b[32ma"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render(c.steps), c.expected) << c.name;
    }
}

TEST(ScreenWriter, BytesShowAsGlyphsButTheFourControlsAct) {
    const struct {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"A\x07", "A\a"},   {"ab\x08", "ab\b"},
        {"\x08", ""},  // not past the left edge
        {"a\nb", "a\nb"},   {"ab\rc", "ab\rc"},
        {"\x1b", "←"},      {std::string(1, '\0'), " "},
        {"\x01\x7F", "☺⌂"}, {"\xC4\x84\x94\x81\x82", "─äöüé"},
        {"\t", "○"},        {"\xFF", "\u00A0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render({{-1, c.bytes}}), c.expected) << "input " << testing::PrintToString(c.bytes);
    }
}

TEST(ScreenWriter, NoRawControlByteReachesTheTerminal) {
    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte) {
        every_byte += static_cast<char>(byte);
    }
    const std::string out = render({{132, every_byte}, {3, every_byte}});
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto byte = static_cast<unsigned char>(out[i]);
        if (byte == 0x1b) {
            EXPECT_EQ(out[i + 1], '[') << "escape at " << i << " starts no SGR";
        } else if (byte < 0x20) {
            EXPECT_TRUE(byte == '\a' || byte == '\b' || byte == '\n' || byte == '\r') << "raw byte " << int(byte);
        }
    }
}

TEST(ScreenWriter, WrapsAtOnceWhenALineFillsTheWidth) {
    console::ScreenWriter writer(console::ScreenKind::color, console::ScreenDialect::xterm, 5);
    console::ByteBuffer out;
    writer.text("abcd", out);
    EXPECT_EQ(writer.column(), 4);
    writer.text("e", out);
    EXPECT_EQ(writer.column(), 0);
    writer.line_end(out);
    EXPECT_EQ(out.view(), "abcde\r\n\r\n");  // the line end after a full line leaves an empty line

    out.clear();
    writer.text("abcdefg\x08\x08\x08", out);
    EXPECT_EQ(out.view(), "abcde\r\nfg\b\b") << "backspace stops at the left edge of the new line";
}

// Fifty columns written, then a new width: a narrower window takes the cursor
// to its last column, a wider one leaves it where it is.
TEST(ScreenWriter, ANewWidthKeepsTheColumnOnScreen) {
    const struct {
        int width;
        int column;
    } cases[] = {{40, 39}, {51, 50}, {100, 50}};
    for (const auto& c : cases) {
        console::ScreenWriter writer(console::ScreenKind::color, console::ScreenDialect::xterm, 80);
        console::ByteBuffer out;
        writer.text(std::string(50, 'x'), out);
        writer.set_width(c.width);
        EXPECT_EQ(writer.column(), c.column) << "width " << c.width;
        writer.text("y", out);
        EXPECT_EQ(writer.column(), (c.column + 1) % c.width) << "width " << c.width << ", after one more";
    }
}

// A clear, a colour, text and a line end on a 5-column screen of each kind
// without colour: no colour, only the reset a terminal's clear starts from.
TEST(ScreenWriter, KindsWithoutColourWriteNoColour) {
    const struct {
        const char* name;
        console::ScreenKind kind;
        std::uint8_t color;
        const char* cp437_text;
        std::string expected;
    } cases[] = {
        {"plain: no sequences, no wrapping, Unix line ends", console::ScreenKind::plain, 14, "Kysymys \x84",
         "Kysymys ä\n"},
        {"monochrome: clears and wraps", console::ScreenKind::monochrome, 132, "YOU SUCK",
         "\x1b[0m\x1b[H\x1b[2JYOU S\r\nUCK\r\n"},
    };
    for (const auto& c : cases) {
        console::ScreenWriter writer(c.kind, console::ScreenDialect::xterm, 5);
        console::ByteBuffer out;
        writer.clear(out);
        writer.set_color(c.color);
        writer.text(c.cp437_text, out);
        writer.line_end(out);
        EXPECT_EQ(out.view(), c.expected) << c.name;
    }
}

// The longest text, each glyph three bytes of UTF-8 and a wrap on a screen one
// column wide, each line brought in erased in the black, after the longest
// colour change and before a line end.
TEST(ScreenWriter, TheLongestConsoleOperationFitsItsBuffer) {
    console::ScreenWriter writer(console::ScreenKind::color, console::ScreenDialect::xterm, 1);
    console::ByteBuffer out;
    writer.clear(out);
    writer.set_color(143);
    writer.text("a", out);
    out.clear();
    writer.set_color(4);
    writer.text(std::string(console::counted_string::capacity, '\xC4'), out);
    writer.line_end(out);
    EXPECT_EQ(out.size(), std::string_view("\x1b[22;31;25m").size() + 255 * std::string_view("─\r\n\x1b[K").size() +
                              std::string_view("\r\n\x1b[K").size());
    EXPECT_GT(out.room(), 0u);
}

TEST(ByteBuffer, KeepsWhatFitsAndDropsTheRest) {
    console::ByteBuffer out;
    const std::string almost_full(console::ByteBuffer::capacity - 2, 'x');
    out.append(almost_full);
    out.append("abc");
    out.push_back('d');
    EXPECT_EQ(out.view(), almost_full + "ab");
    EXPECT_EQ(out.room(), 0u);
    out.clear();
    out.push_back('e');
    EXPECT_EQ(out.view(), "e");
}

// The kind from whether the output is a terminal that takes sequences (as
// TERM says) and NO_COLOR; the dialect from TERM alone.
TEST(ScreenKind, ChosenFromTheOutputTermAndNoColor) {
    using console::ScreenDialect;
    using console::ScreenKind;
    using Value = std::optional<std::string_view>;
    const struct {
        bool output_is_terminal;
        Value term;
        Value no_color;
        ScreenKind expected_kind;
        ScreenDialect expected_dialect;
    } cases[] = {
        {true, "xterm-256color", std::nullopt, ScreenKind::color, ScreenDialect::xterm},
        {true, "linux", "", ScreenKind::color, ScreenDialect::xterm},
        {true, "xterm-256color", "1", ScreenKind::monochrome, ScreenDialect::xterm},
        {true, "eterm-color", std::nullopt, ScreenKind::color, ScreenDialect::eterm},
        {true, "eterm", std::nullopt, ScreenKind::color, ScreenDialect::eterm},
        {true, "eterm-color", "1", ScreenKind::monochrome, ScreenDialect::eterm},
        {true, "xterm-eterm", std::nullopt, ScreenKind::color, ScreenDialect::xterm},
        {true, "dumb", std::nullopt, ScreenKind::plain, ScreenDialect::xterm},
        {true, "dumb", "1", ScreenKind::plain, ScreenDialect::xterm},
        {true, "", std::nullopt, ScreenKind::plain, ScreenDialect::xterm},
        {true, std::nullopt, std::nullopt, ScreenKind::plain, ScreenDialect::xterm},
        {false, "xterm-256color", std::nullopt, ScreenKind::plain, ScreenDialect::xterm},
        {false, "eterm-color", std::nullopt, ScreenKind::plain, ScreenDialect::eterm},
    };
    for (const auto& c : cases) {
        const bool takes_sequences = c.output_is_terminal && console::term_takes_sequences(c.term);
        const std::string name = std::string("terminal ") + (c.output_is_terminal ? "yes" : "no") + ", TERM " +
                                 std::string(c.term.value_or("(unset)")) + ", NO_COLOR " +
                                 std::string(c.no_color.value_or("(unset)"));
        EXPECT_EQ(console::choose_screen_kind(takes_sequences, c.no_color), c.expected_kind) << name;
        EXPECT_EQ(console::choose_screen_dialect(c.term), c.expected_dialect) << name;
    }
}

// The clear starts from a reset and paints the screen black; the colour in
// force shows again with the next text.
TEST(ScreenWriter, ClearPaintsBlackFromAResetAndHomesTheCursor) {
    console::ScreenWriter writer(console::ScreenKind::color, console::ScreenDialect::xterm, 80);
    console::ByteBuffer out;
    writer.set_color(132);
    writer.text("abc", out);
    writer.clear(out);
    EXPECT_EQ(writer.column(), 0);
    writer.text("d", out);
    EXPECT_EQ(out.view(), "\x1b[31;5mabc\x1b[0m\x1b[40;48;5;16;25m\x1b[H\x1b[2J\x1b[31;5md");
}

// A run's modes on each kind of screen: entered, a clear and light green
// text, left at a stop, entered again and more text, left at the end. Each
// leaving gives the terminal's default attributes back from the cursor down, and
// the text after a stop gets its colour again on the black painted from the
// cursor down. Emacs's terminal gets no mode 1036, whose restoring it reads
// as a scrolling region, and the black it shows.
TEST(ScreenWriter, ModesForTheRunAndTheTerminalsDefaultsAtEachEnd) {
    const std::string alt_on = "\x1b[?1036s\x1b[?1036h";
    const std::string alt_restored = "\x1b[?1036r";
    const std::string black = "\x1b[40;48;5;16;25m";
    const std::string eterm_black = "\x1b[40m";
    const std::string reset = "\x1b[0m";
    const std::string clear = "\x1b[H\x1b[2J";
    const std::string to_screen_end = "\x1b[J";
    using console::ScreenDialect;
    using console::ScreenKind;
    const struct {
        ScreenKind kind;
        ScreenDialect dialect;
        std::string expected;
    } cases[] = {
        {ScreenKind::color, ScreenDialect::xterm,
         alt_on + reset + black + clear + "\x1b[92;5ma" + reset + to_screen_end + alt_restored + alt_on + black +
             to_screen_end + "\x1b[92;5mb" + reset + to_screen_end + alt_restored},
        {ScreenKind::monochrome, ScreenDialect::xterm,
         alt_on + reset + clear + "a" + reset + alt_restored + alt_on + "b" + reset + alt_restored},
        {ScreenKind::color, ScreenDialect::eterm,
         reset + eterm_black + clear + "\x1b[92;5ma" + reset + to_screen_end + eterm_black + to_screen_end +
             "\x1b[92;5mb" + reset + to_screen_end},
        {ScreenKind::monochrome, ScreenDialect::eterm, reset + clear + "a" + reset + "b" + reset},
        {ScreenKind::plain, ScreenDialect::xterm, "ab"},
        {ScreenKind::plain, ScreenDialect::eterm, "ab"},
    };
    for (const auto& c : cases) {
        console::ScreenWriter writer(c.kind, c.dialect, 80);
        console::ByteBuffer out;
        writer.enter_modes(out);
        writer.clear(out);
        writer.set_color(138);
        writer.text("a", out);
        writer.leave_modes(out);
        writer.reenter_modes(out);
        writer.text("b", out);
        writer.leave_modes(out);
        EXPECT_EQ(out.view(), c.expected)
            << "kind " << static_cast<int>(c.kind) << ", dialect " << static_cast<int>(c.dialect);
    }
}

// Emacs's terminal reads every SGR parameter it does not know (22, 25, 48) as
// a reset of all: there blink ends with a reset and the black again, and a
// normal colour after a bright one needs no 22.
TEST(ScreenWriter, ColoursInTheSequencesEmacsReads) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::string expected;
    } cases[] = {
        {"132 is red with blink", {{132, "Y"}}, "\x1b[31;5mY"},
        {"blink ends with a reset and the black", {{132, "a"}, {2, "b"}}, "\x1b[31;5ma\x1b[0;40;32mb"},
        {"the same colour without blink is written again", {{132, "a"}, {4, "b"}}, "\x1b[31;5ma\x1b[0;40;31mb"},
        {"the longest change", {{140, "a"}, {15, "b"}}, "\x1b[91;5ma\x1b[0;40;97mb"},
        {"a normal colour after a bright one", {{15, "T"}, {1, "-"}}, "\x1b[97mT\x1b[34m-"},
        {"blink alone", {{4, "a"}, {132, "b"}}, "\x1b[31ma\x1b[5mb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render(c.steps, console::ScreenKind::color, 80, false, console::ScreenDialect::eterm), c.expected)
            << c.name;
    }
}

// On a colour screen every line a line feed brings in after the clear is
// erased in the black, for terminals without background-colour erase; before
// the clear, which a sweep never makes, and elsewhere nothing is added.
TEST(ScreenWriter, LineFeedsBringLinesInBlackOnColourScreens) {
    using console::ScreenDialect;
    using console::ScreenKind;
    const struct {
        ScreenKind kind;
        ScreenDialect dialect;
        bool after_clear;
        std::string expected;
    } cases[] = {
        {ScreenKind::color, ScreenDialect::xterm, true, "ab\r\n\x1b[Kc\r\n\x1b[Kd\n\x1b[K"},
        {ScreenKind::color, ScreenDialect::eterm, true, "ab\r\n\x1b[Kc\r\n\x1b[Kd\n\x1b[K"},
        {ScreenKind::color, ScreenDialect::xterm, false, "ab\r\nc\r\nd\n"},
        {ScreenKind::monochrome, ScreenDialect::xterm, true, "ab\r\nc\r\nd\n"},
        {ScreenKind::plain, ScreenDialect::xterm, true, "abc\nd\n"},
    };
    for (const auto& c : cases) {
        // A wrap after "ab", a line end after "c", a line feed in the text after "d".
        EXPECT_EQ(render({{-1, "abc", true}, {-1, "d\n"}}, c.kind, 2, c.after_clear, c.dialect), c.expected)
            << "kind " << static_cast<int>(c.kind) << ", dialect " << static_cast<int>(c.dialect)
            << (c.after_clear ? " after a clear" : " before a clear");
    }
}

// Latin-1's glyphs as its bytes, the others as ASCII stand-ins.
TEST(ScreenWriter, GlyphsInTheTerminalsCharset) {
    const console::Charset latin1 = console::Charset::eight_bit([](char32_t character) -> std::optional<std::uint8_t> {
        return character < 0x100 ? std::optional<std::uint8_t>(character) : std::nullopt;
    });
    console::ScreenWriter writer(console::ScreenKind::color, console::ScreenDialect::xterm, 80, latin1);
    console::ByteBuffer out;
    writer.text("\xC4\x84\x94\x81\x82\x1b\x07", out);
    EXPECT_EQ(out.view(), "-\xE4\xF6\xFC\xE9<\a");
}

}  // namespace
