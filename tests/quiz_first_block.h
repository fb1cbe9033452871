// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The quiz's first block as a screen shows it, in the PC's colours, and the
// check of a screen's rows against it: for every test that reads a screen.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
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

// Expects `rows` on the screen from row `first` on: each row's text, and each
// cell of a stretch in its colour and blink, on `background` where one is given.
inline void expect_rows(const std::vector<ScreenRow>& screen, std::size_t first, const std::vector<ExpectedRow>& rows,
                        std::optional<int> background = std::nullopt) {
    ASSERT_GE(screen.size(), first + rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ScreenRow& row = screen[first + i];
        const std::string text = row_text(row);
        EXPECT_EQ(text, expected_text(rows[i])) << "row " << first + i;
        // Walk the UTF-8 text cell by cell.
        std::size_t column = 0;
        for (const Stretch& stretch : rows[i]) {
            for (std::size_t at = 0; at < stretch.text.size(); ++column) {
                const std::size_t length = utf8_length(static_cast<unsigned char>(stretch.text[at]));
                const std::string where =
                    "row " + std::to_string(first + i) + " column " + std::to_string(column) + " (" + text + ")";
                ASSERT_LT(column, row.size()) << where;
                const ScreenCell& cell = row[column];
                EXPECT_EQ(cell.glyph, stretch.text.substr(at, length)) << where;
                EXPECT_EQ(cell.foreground, stretch.foreground) << where;
                EXPECT_EQ(cell.blink, stretch.blink) << where;
                if (background) {
                    EXPECT_EQ(cell.background, *background) << where;
                }
                at += length;
            }
        }
    }
}
