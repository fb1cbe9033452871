// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The screen edge on the platforms whose screen takes bytes (Linux, the page,
// the fake platform): the screen writer's escape sequences and glyphs,
// collected for one write through terminal_write.
#include <optional>

#include "console/core/byte_buffer.h"
#include "console/core/screen_writer.h"
#include "console/edges/screen.h"
#include "console/edges/terminal.h"

namespace console {

namespace {

struct VtScreenState {
    std::optional<ScreenWriter> writer;  // from screen_start on
    ByteBuffer pending;                  // the bytes of the operations not yet shown
};
VtScreenState screen;

}  // namespace

void screen_start(ScreenKind kind, ScreenDialect dialect, int width_columns, const Charset& charset) {
    screen.writer.emplace(kind, dialect, width_columns, charset);
    screen.pending.clear();
}

void screen_set_width(int width_columns) { screen.writer->set_width(width_columns); }

void screen_set_color(std::uint8_t color) { screen.writer->set_color(color); }

void screen_enter_modes() { screen.writer->enter_modes(screen.pending); }

void screen_reenter_modes() { screen.writer->reenter_modes(screen.pending); }

void screen_leave_modes() { screen.writer->leave_modes(screen.pending); }

void screen_clear() { screen.writer->clear(screen.pending); }

void screen_text(std::string_view cp437_bytes) { screen.writer->text(cp437_bytes, screen.pending); }

void screen_line_end() { screen.writer->line_end(screen.pending); }

void screen_show() {
    if (screen.pending.size() > 0) {
        terminal_write(screen.pending.view());
    }
    screen.pending.clear();
}

}  // namespace console
