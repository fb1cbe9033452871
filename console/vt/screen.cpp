// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The screen edge on the platforms whose screen takes bytes (Linux, the page,
// the fake platform): one byte screen, from screen_start on.
#include <optional>

#include "console/edges/screen.h"
#include "console/vt/byte_screen.h"

namespace console {

namespace {

std::optional<ByteScreen> screen;

}  // namespace

void screen_start(ScreenKind kind, ScreenDialect dialect, int width_columns, const Charset& charset) {
    screen.emplace(kind, dialect, width_columns, charset);
}

void screen_set_width(int width_columns) { screen->set_width(width_columns); }

void screen_set_color(std::uint8_t color) { screen->set_color(color); }

void screen_enter_modes() { screen->enter_modes(); }

void screen_reenter_modes() { screen->reenter_modes(); }

void screen_leave_modes() { screen->leave_modes(); }

void screen_clear() { screen->clear(); }

void screen_text(std::string_view cp437_bytes) { screen->text(cp437_bytes); }

void screen_line_end() { screen->line_end(); }

void screen_show() { screen->show(); }

}  // namespace console
