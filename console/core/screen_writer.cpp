// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The screen writer: glyphs in the terminal's set, SGR colours only where they
// change, clearing, wrapping and the run's modes.
#include "console/core/screen_writer.h"

#include <algorithm>

#include "console/core/control_bytes.h"
#include "console/core/terminal_modes.h"

namespace console {

namespace {
using namespace control_bytes;

constexpr std::uint8_t blink_bit = 0x80;
// The longest colour change: Esc [ 22 ; 31 ; 25 m (in Emacs's terminal Esc [ 0 ; 40 ; 97 m).
constexpr std::size_t sgr_capacity = 11;
// The SGR foreground of each PC colour: the PC numbers its colours blue-first
// (1 blue, 4 red), ANSI red-first; 8-15 are the bright ones.
constexpr std::string_view foreground_sgr[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                                                 "90", "94", "92", "96", "91", "95", "93", "97"};
}  // namespace

ScreenWriter::ScreenWriter(ScreenKind kind, ScreenDialect dialect, int width_columns, const Charset& charset)
    : is_terminal_(kind != ScreenKind::plain),
      shows_color_(kind == ScreenKind::color),
      is_eterm_(dialect == ScreenDialect::eterm),
      width_columns_(width_columns),
      charset_(charset) {}

void ScreenWriter::set_width(int width_columns) {
    width_columns_ = width_columns;
    if (is_terminal_ && column_ >= width_columns_) {
        column_ = width_columns_ - 1;
    }
}

void ScreenWriter::set_color(std::uint8_t color) {
    if (color > 15) {
        color = static_cast<std::uint8_t>((color & 15) | blink_bit);
    }
    wanted_foreground_ = color & 15;
    wanted_blink_ = (color & blink_bit) != 0;
}

void ScreenWriter::clear(ByteBuffer& out) {
    if (is_terminal_) {
        reset_attributes(out);
        // Terminals fill the cleared screen with the current background: the
        // PC's black keeps its colours legible on a light terminal too.
        if (shows_color_) {
            out.append(background());
            black_shown_ = true;
        }
        out.append("\x1b[H\x1b[2J");
    }
    column_ = 0;
}

void ScreenWriter::text(std::string_view cp437_bytes, ByteBuffer& out) {
    for (char signed_byte : cp437_bytes) {
        const auto byte = static_cast<std::uint8_t>(signed_byte);
        switch (byte) {
            case bell:
                out.push_back('\a');
                break;
            case backspace:
                if (column_ > 0) {
                    --column_;
                    out.push_back('\b');
                }
                break;
            case line_feed:
                new_line(out);
                break;
            case carriage_return:
                column_ = 0;
                out.push_back('\r');
                break;
            default:
                put_glyph(byte, out);
        }
    }
}

void ScreenWriter::line_end(ByteBuffer& out) {
    if (is_terminal_) {
        out.push_back('\r');
    }
    new_line(out);
    column_ = 0;
}

void ScreenWriter::enter_modes(ByteBuffer& out) {
    if (is_terminal_ && !is_eterm_) {
        out.append(meta_sends_escape_on);
    }
}

void ScreenWriter::reenter_modes(ByteBuffer& out) {
    enter_modes(out);
    if (shows_color_) {
        out.append(background());
        black_shown_ = true;
        out.append(erase_to_screen_end);
    }
}

void ScreenWriter::leave_modes(ByteBuffer& out) {
    if (is_terminal_) {
        // The shell's text after us comes in the terminal's own colours, to
        // the edge: the screen below the cursor, which our clear and line
        // feeds painted black, is erased in them. What is above keeps ours.
        // The colour wanted shows again with the next text.
        const bool painted_black = black_shown_;
        reset_attributes(out);
        if (painted_black) {
            out.append(erase_to_screen_end);
        }
        if (!is_eterm_) {
            out.append(meta_sends_escape_restored);
        }
    }
}

std::string_view ScreenWriter::background() const { return is_eterm_ ? eterm_black_background : black_background; }

void ScreenWriter::new_line(ByteBuffer& out) {
    out.push_back('\n');
    if (black_shown_) {
        out.append(erase_to_line_end);
    }
}

void ScreenWriter::reset_attributes(ByteBuffer& out) {
    out.append(attributes_reset);
    black_shown_ = false;
    shown_foreground_ = -1;
    shown_blink_ = false;
}

void ScreenWriter::put_glyph(std::uint8_t byte, ByteBuffer& out) {
    if (shows_color_ && (wanted_foreground_ != shown_foreground_ || wanted_blink_ != shown_blink_)) {
        apply_color(out);
    }
    out.append(charset_.to_terminal(byte));
    ++column_;
    // Terminals defer the wrap at the last column; the PC moves on at once, so we wrap ourselves.
    if (is_terminal_ && column_ >= width_columns_) {
        line_end(out);
    }
}

void ScreenWriter::apply_color(ByteBuffer& out) {
    // Built in place: this runs before the first glyph after every colour change.
    char sequence[sgr_capacity] = {'\x1b', '['};
    char* end = sequence + 2;
    const auto append = [&](std::string_view parameter) {
        if (end != sequence + 2) {
            *end++ = ';';
        }
        end = std::copy(parameter.begin(), parameter.end(), end);
    };
    if (is_eterm_ && shown_blink_ && !wanted_blink_) {
        // Emacs's terminal has no end of blink but the reset of all, background
        // too: then its black again (40).
        append("0");
        append("40");
        shown_foreground_ = -1;
        shown_blink_ = false;
    }
    if (wanted_foreground_ != shown_foreground_) {
        // The Linux console shows 90-97 as bold and colour, and a later 30-37
        // keeps the bold: a normal colour after a bright one ends it (22).
        if (shown_foreground_ >= 8 && wanted_foreground_ < 8 && !is_eterm_) {
            append("22");
        }
        append(foreground_sgr[wanted_foreground_]);
    }
    if (wanted_blink_ != shown_blink_) {
        append(wanted_blink_ ? "5" : "25");
    }
    *end++ = 'm';
    out.append(std::string_view(sequence, static_cast<std::size_t>(end - sequence)));
    shown_foreground_ = wanted_foreground_;
    shown_blink_ = wanted_blink_;
}

}  // namespace console
