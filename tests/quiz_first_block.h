// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The quiz's first block as a terminal shows it, in its colours: for the tests
// of the Linux build and of the Windows build under wine.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/harness/vterm_screen.h"

namespace quiz_colors {
// ANSI palette indexes as the emulator reports them, for the PC colours the quiz uses.
constexpr int black = 0;
constexpr int blue = 4;
constexpr int green = 2;
constexpr int red = 1;
constexpr int light_blue = 12;
constexpr int light_green = 10;
constexpr int light_cyan = 14;
constexpr int yellow = 11;
constexpr int white = 15;
}  // namespace quiz_colors

// Expects `text` at the start of `row`, every cell of it in `foreground` (and blink as given).
inline void expect_row(const VtermScreen& screen, int row, int column, const std::string& text, int foreground,
                       bool blink = false) {
    // Walk the UTF-8 text cell by cell.
    std::size_t at = 0;
    int cell_column = column;
    while (at < text.size()) {
        const std::size_t length = utf8_length(static_cast<unsigned char>(text[at]));
        const ScreenCell cell = screen.cell(row, cell_column);
        EXPECT_EQ(cell.glyph, text.substr(at, length)) << "row " << row << " column " << cell_column;
        if (text.substr(at, length) != " ") {
            EXPECT_EQ(cell.foreground, foreground) << "row " << row << " column " << cell_column;
            EXPECT_EQ(cell.blink, blink) << "row " << row << " column " << cell_column;
        }
        at += length;
        ++cell_column;
    }
}

inline void expect_first_question_shown(const VtermScreen& screen) {
    using namespace quiz_colors;
    EXPECT_EQ(screen.row_text(0), "TUPERALOMINA V1.0");
    expect_row(screen, 0, 0, "TUPERALOMINA V1.0", white);
    EXPECT_EQ(screen.row_text(1), "");
    expect_row(screen, 2, 0, "Kysymys ", yellow);
    expect_row(screen, 2, 8, "1", light_blue);
    EXPECT_EQ(screen.row_text(2), "Kysymys 1");
    expect_row(screen, 3, 0, "──────────", blue);
    EXPECT_EQ(screen.row_text(3), "──────────");
    expect_row(screen, 4, 0, "Missä järjestettiin ensimmäiset yleisurheilun MM-kisat?", green);
    const char* options[] = {"Helsingissä", "Pariisissa", "Ateenassa"};
    for (int i = 0; i < 3; ++i) {
        const std::string label = std::to_string(i + 1) + ") ";
        expect_row(screen, 5 + i, 0, label, green);
        expect_row(screen, 5 + i, 3, options[i], light_green);
        EXPECT_EQ(screen.row_text(5 + i), label + options[i]);
    }
}
