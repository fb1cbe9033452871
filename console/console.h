// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The console services the programs call: start-up, screen, keyboard, exit.
// Output is on the terminal when a call returns. A break (the break key, the
// system asking the program to end, the terminal going away, or the end of the
// keyboard input; what each is on a platform, its terminal.cpp says) is acted
// on at the next read_key, at the end of the next write_text, write_number or
// end_line, or at the latest in exit_program: it writes "^C" and a line end,
// restores the terminal and ends the program with exit code 255.
#pragma once

#include <cstdint>

#include "console/core/counted_string.h"

namespace console {

// 0-15 in the PC palette, plus 128 for blink.
using text_color = std::uint8_t;

// First call of every program: raw keyboard mode, break handling, screen size.
void start_console();

// Blanks the visible screen and homes the cursor.
void clear_screen();

// Sets foreground and blink; above 15 means (c AND 15) + 128. The background is kept.
void set_text_color(text_color color);

// Writes at the cursor in the current colour, each byte as its code page 437
// glyph except bell (7), backspace (8), line feed (10) and carriage return (13).
void write_text(counted_string text);
void write_number(std::int32_t number);
void end_line();

// The next key, unechoed; waits when none is typed ahead. A function or cursor
// key gives 0, and the next call its scan code at once.
std::uint8_t read_key();

// The scan code after the 0 of Ctrl+2, which a terminal sends as NUL, as on a PC.
inline constexpr std::uint8_t ctrl_2_scan_code = 3;

// a-z to A-Z; every other byte unchanged.
constexpr std::uint8_t upper_case(std::uint8_t character) {
    return character >= 'a' && character <= 'z' ? static_cast<std::uint8_t>(character - 'a' + 'A') : character;
}

// Waits for Enter, echoing what is typed (at most 126 characters, Backspace
// erases the last, Esc all), then ends the line; the text is discarded.
void read_line();

// Ends the program with the exit code, acting first on a pending break; the
// screen stays as it is, the terminal's mode and default colours are restored.
[[noreturn]] void exit_program(std::uint8_t exit_code);

}  // namespace console
