// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Code page 437 bytes and colours in, terminal bytes out. Pure: it tracks the
// cursor column and the colour the terminal shows, and writes nothing itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/core/byte_buffer.h"
#include "console/core/charset.h"
#include "console/core/screen_kind.h"

namespace console {

class ScreenWriter {
public:
    // A terminal gets clearing and wrapping at `width_columns`, and colours
    // unless it is monochrome, in the sequences of its `dialect`; a plain
    // screen gets the text alone, with Unix line ends and no wrapping. Glyphs
    // are written in the terminal's `charset`.
    ScreenWriter(ScreenKind kind, ScreenDialect dialect, int width_columns, const Charset& charset = Charset());

    void set_width(int width_columns);

    // Foreground 0-15 and blink (128); above 15 means (c AND 15) + 128.
    // Takes effect with the next text written.
    void set_color(std::uint8_t color);

    // Each call appends the bytes for the terminal to `out`.
    // Clearing starts from the terminal's default attributes, so that nothing an
    // earlier program left set shows; a colour screen is then painted black.
    void clear(ByteBuffer& out);
    void text(std::string_view cp437_bytes, ByteBuffer& out);
    void line_end(ByteBuffer& out);

    // The terminal's modes while the program holds the screen: xterm's "meta
    // sends Escape", and on a colour screen the black background. Entered
    // before the first clear, which paints the black itself; entered again
    // with the black after a stop; left for the user's own, with the
    // terminal's default attributes (colours, blink) for what comes after,
    // the screen from the cursor down erased in them. Entered again, the
    // screen from the cursor down is painted black over what the shell wrote.
    void enter_modes(ByteBuffer& out);
    void reenter_modes(ByteBuffer& out);
    void leave_modes(ByteBuffer& out);

    int column() const { return column_; }

private:
    void put_glyph(std::uint8_t byte, ByteBuffer& out);
    // A line feed; while the black is shown, the line it brings in is erased
    // in it, for terminals that bring it in with their own.
    void new_line(ByteBuffer& out);
    std::string_view background() const;
    // The terminal's default attributes, and the colour shown is theirs.
    void reset_attributes(ByteBuffer& out);
    // Writes the SGR sequence that turns the shown colour into the wanted one.
    void apply_color(ByteBuffer& out);

    bool is_terminal_;
    bool shows_color_;
    bool is_eterm_;  // Emacs's terminal: its own forms of the sequences
    int width_columns_;
    Charset charset_;
    int column_ = 0;
    // The colour wanted and the colour the terminal shows; -1: its default.
    int wanted_foreground_ = -1;
    bool wanted_blink_ = false;
    int shown_foreground_ = -1;
    bool shown_blink_ = false;
    bool black_shown_ = false;  // the background: black from a clear on, the terminal's own after a reset
};

}  // namespace console
