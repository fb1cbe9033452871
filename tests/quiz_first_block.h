// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The quiz's first block as a screen shows it, in the PC's colours, and the
// check of a screen's rows against it: for every test that reads a screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/screen_cell.h"

// Part of a row, every cell of it in one colour.
struct Stretch {
    std::string text;
    int foreground;
    bool blink = false;
};

// A row's text, its stretches one after another; an empty row has none.
using ExpectedRow = std::vector<Stretch>;

// The title and question 1 with its options, rows 0 to 7; `rule` as the locale draws it.
inline std::vector<ExpectedRow> first_question_rows(const std::string& rule = "──────────") {
    using namespace pc_colour;
    return {
        {{"TUPERALOMINA V1.0", white}},
        {},
        {{"Kysymys ", yellow}, {"1", light_blue}},
        {{rule, blue}},
        {{"Missä järjestettiin ensimmäiset yleisurheilun MM-kisat?", green}},
        {{"1) ", green}, {"Helsingissä", light_green}},
        {{"2) ", green}, {"Pariisissa", light_green}},
        {{"3) ", green}, {"Ateenassa", light_green}},
    };
}

// What follows once a key answers question 1, rows 8 to 14: its echo, the
// verdict, the count, and question 2's header.
inline std::vector<ExpectedRow> first_answer_rows(const std::string& echo, bool right) {
    using namespace pc_colour;
    const ExpectedRow verdict =
        right ? ExpectedRow{{"HEY YOUR RIGHT!", light_cyan}} : ExpectedRow{{"YOU SUCK!", red, true}};
    return {
        {{echo, light_green}},
        {},
        verdict,
        {},
        {{"Tyypillä on about ", green}, {right ? "1" : "0", white}, {" oikeeta vastausta.", green}},
        {},
        {{"Kysymys ", yellow}, {"2", light_blue}},
    };
}

inline std::string expected_text(const ExpectedRow& row) {
    std::string text;
    for (const Stretch& stretch : row) {
        text += stretch.text;
    }
    return text;
}

// A row's cells as one line, a stretch of cells in one colour at a time, such as
// `"Kysymys " yellow(14), "1" light_blue(9)`: a failing row is printed once, whole.
inline std::string describe_cells(const ScreenRow& cells, bool with_background) {
    const auto colour_name = [](int colour) {
        using namespace pc_colour;
        const std::pair<int, const char*> names[] = {
            {black, "black"},
            {blue, "blue"},
            {green, "green"},
            {red, "red"},
            {light_grey, "light_grey"},
            {light_blue, "light_blue"},
            {light_green, "light_green"},
            {light_cyan, "light_cyan"},
            {yellow, "yellow"},
            {white, "white"},
            {terminal_default, "default"},
            {cube_black, "cube_black"},
        };
        for (const auto& [number, name] : names) {
            if (number == colour) {
                return std::string(name) + "(" + std::to_string(colour) + ")";
            }
        }
        return "colour(" + std::to_string(colour) + ")";
    };
    const auto attributes = [&](const ScreenCell& cell) {
        return colour_name(cell.foreground) + (cell.blink ? " blinking" : "") +
               (with_background ? " on " + colour_name(cell.background) : "");
    };
    std::string described;
    for (std::size_t at = 0; at < cells.size();) {
        std::string text;
        std::size_t end = at;
        for (; end < cells.size() && attributes(cells[end]) == attributes(cells[at]); ++end) {
            text += cells[end].glyph;
        }
        described += (described.empty() ? "\"" : ", \"") + text + "\" " + attributes(cells[at]);
        at = end;
    }
    return described;
}

// Expects `rows` on the screen from row `first` on: each row's text, and each
// cell of a stretch in its colour and blink, on `background` where one is given.
// A row that differs fails once, with the row as it is and as expected.
inline void expect_rows(const std::vector<ScreenRow>& screen, std::size_t first, const std::vector<ExpectedRow>& rows,
                        std::optional<int> background = std::nullopt) {
    ASSERT_GE(screen.size(), first + rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ScreenRow& row = screen[first + i];
        ScreenRow expected;
        for (const Stretch& stretch : rows[i]) {
            for (std::size_t at = 0; at < stretch.text.size();) {
                const std::size_t length = utf8_length(static_cast<unsigned char>(stretch.text[at]));
                expected.push_back({stretch.text.substr(at, length), stretch.foreground,
                                    background.value_or(pc_colour::terminal_default), stretch.blink});
                at += length;
            }
        }
        // The row as far as its text goes, or as far as the expected text where that is longer.
        std::size_t shown = row.size();
        while (shown > 0 && row[shown - 1].glyph == " ") {
            --shown;
        }
        ScreenRow actual(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(
                                                        std::max(shown, std::min(expected.size(), row.size()))));
        EXPECT_EQ(describe_cells(actual, background.has_value()), describe_cells(expected, background.has_value()))
            << "row " << first + i;
    }
}
