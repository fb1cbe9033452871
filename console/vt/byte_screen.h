// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The screen edge's operations for a screen that takes bytes: the screen
// writer's escape sequences and glyphs, collected until show() writes them
// through terminal_write in one write. The screen edge of the platforms whose
// screen takes bytes (vt/screen.cpp), and of Windows for output that is not a
// console.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/core/byte_buffer.h"
#include "console/core/charset.h"
#include "console/core/screen_kind.h"
#include "console/core/screen_writer.h"

namespace console {

class ByteScreen {
public:
    ByteScreen(ScreenKind kind, ScreenDialect dialect, int width_columns, const Charset& charset)
        : writer_(kind, dialect, width_columns, charset) {}

    void set_width(int width_columns) { writer_.set_width(width_columns); }
    void set_color(std::uint8_t color) { writer_.set_color(color); }
    void enter_modes() { writer_.enter_modes(pending_); }
    void reenter_modes() { writer_.reenter_modes(pending_); }
    void leave_modes() { writer_.leave_modes(pending_); }
    void clear() { writer_.clear(pending_); }
    void text(std::string_view cp437_bytes) { writer_.text(cp437_bytes, pending_); }
    void line_end() { writer_.line_end(pending_); }

    // Writes what the operations since the last show collected.
    void show();

private:
    ScreenWriter writer_;
    ByteBuffer pending_;  // the bytes of the operations not yet shown
};

}  // namespace console
