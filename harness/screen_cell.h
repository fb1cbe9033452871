// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A cell of a screen as each of the harness's screen readers gives it: its glyph, and its colours as the PC numbers
// them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The PC's text colours by their number in its attribute byte, those the tests name.
namespace pc_colour {
constexpr int black = 0;
constexpr int blue = 1;
constexpr int green = 2;
constexpr int red = 4;
constexpr int light_grey = 7;
constexpr int light_blue = 9;
constexpr int light_green = 10;
constexpr int light_cyan = 11;
constexpr int yellow = 14;
constexpr int white = 15;
// No colour set: the terminal's own.
constexpr int terminal_default = -1;
// Beyond the sixteen, a colour is the 256-colour palette's own index: 16 is
// its cube's black, the same on every terminal, which the quiz paints with.
constexpr int cube_black = 16;
}  // namespace pc_colour

// The PC's number of a terminal palette's colour `index`: the sixteen are in
// ANSI's order, red where the PC has blue; from 16 on the index itself.
int pc_colour_of_palette_index(int index);

// The bytes of the UTF-8 character that `lead` starts: 1 for ASCII, and for a byte that starts none.
inline std::size_t utf8_length(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

struct ScreenCell {
    std::string glyph = " ";  // UTF-8; a blank for an empty cell
    int foreground = pc_colour::terminal_default;
    int background = pc_colour::terminal_default;
    bool blink = false;

    bool operator==(const ScreenCell&) const = default;
};

using ScreenRow = std::vector<ScreenCell>;

// The row's glyphs with trailing blanks removed.
std::string row_text(const ScreenRow& row);
