// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The colour numbering and the text of the harness's screen cells.
#include "harness/screen_cell.h"

int pc_colour_of_palette_index(int index) {
    if (index >= 16) {
        return index;
    }
    // ANSI orders the colour bits red, green, blue from the lowest; the PC blue, green, red.
    return (index & 0b1010) | ((index & 0b0001) << 2) | ((index & 0b0100) >> 2);
}

std::string row_text(const ScreenRow& row) {
    std::string text;
    std::size_t kept = 0;
    for (const ScreenCell& cell : row) {
        text += cell.glyph;
        if (cell.glyph != " ") {
            kept = text.size();
        }
    }
    text.resize(kept);
    return text;
}
