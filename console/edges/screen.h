// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The screen edge: the services' screen operations (text, colour, clearing,
// line ends and the program's screen modes), each platform drawing them its
// own way: escape sequences through terminal_write (vt/screen.cpp), or a
// console's own calls (windows/screen.cpp). Operations are collected and
// shown together by screen_show, so that what one service call writes
// reaches a terminal in one write.
// What every platform keeps; how one keeps it is said in its own screen.cpp.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/core/charset.h"
#include "console/core/screen_kind.h"

namespace console {

// The PC's text blink, on and off about twice a second, for a screen that
// draws blinking itself; the build hands it to the page (web/CMakeLists.txt).
inline constexpr int pc_blink_period_ms = 460;

// First call: what the screen can show, the dialect of escape sequences it
// reads (where it takes them), its width, and the character set its text is written in.
void screen_start(ScreenKind kind, ScreenDialect dialect, int width_columns, const Charset& charset);

void screen_set_width(int width_columns);

// Foreground 0-15 and blink (128); above 15 means (c AND 15) + 128.
// Takes effect with the next text.
void screen_set_color(std::uint8_t color);

// The program's screen modes, entered before the first clear, left at every
// ending and for a stop, entered again after it.
void screen_enter_modes();
void screen_reenter_modes();
void screen_leave_modes();

// Blanks the visible screen and homes the cursor, from the default attributes.
void screen_clear();

// Code page 437 bytes at the cursor, each as its glyph except bell, backspace,
// line feed and carriage return.
void screen_text(std::string_view cp437_bytes);
void screen_line_end();

// Shows what the operations since the last show have drawn.
void screen_show();

}  // namespace console
