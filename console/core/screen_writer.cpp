#include "console/core/screen_writer.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "console/core/control_bytes.h"
#include "console/core/terminal_modes.h"

namespace console {

namespace {
using namespace control_bytes;

constexpr std::uint8_t blink_bit = 0x80;
// The longest colour change: Esc [ 97 ; 25 m.
constexpr std::size_t sgr_capacity = 8;
// The PC numbers its colours blue-first (1 blue, 4 red), ANSI red-first.
constexpr int ansi_color_of_pc_color[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int foreground_sgr(int pc_color) {
    const int ansi = ansi_color_of_pc_color[pc_color & 7];
    return pc_color < 8 ? 30 + ansi : 90 + ansi;
}
}  // namespace

ScreenWriter::ScreenWriter(ScreenKind kind, int width_columns, const Charset& charset)
    : is_terminal_(kind != ScreenKind::plain),
      shows_color_(kind == ScreenKind::color),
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
        out.append(attributes_reset);
        shown_foreground_ = -1;
        shown_blink_ = false;
        // Terminals fill the cleared screen with the current background: the
        // PC's black keeps its colours legible on a light terminal too.
        if (shows_color_) {
            out.append(black_background);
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
                out.push_back('\n');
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
    out.append(is_terminal_ ? "\r\n" : "\n");
    column_ = 0;
}

void ScreenWriter::enter_modes(ByteBuffer& out) {
    if (is_terminal_) {
        out.append(meta_sends_escape_on);
    }
}

void ScreenWriter::reenter_modes(ByteBuffer& out) {
    enter_modes(out);
    if (shows_color_) {
        out.append(black_background);
    }
}

void ScreenWriter::leave_modes(ByteBuffer& out) {
    if (shows_color_) {
        out.append(default_background);
    }
    if (is_terminal_) {
        out.append(meta_sends_escape_restored);
    }
}

void ScreenWriter::put_glyph(std::uint8_t byte, ByteBuffer& out) {
    if (shows_color_ && (wanted_foreground_ != shown_foreground_ || wanted_blink_ != shown_blink_)) {
        apply_color(out);
    }
    out.append(charset_.to_terminal(byte));
    ++column_;
    // Terminals defer the wrap at the last column; the PC moves on at once, so we wrap ourselves.
    if (is_terminal_ && column_ >= width_columns_) {
        out.append("\r\n");
        column_ = 0;
    }
}

void ScreenWriter::apply_color(ByteBuffer& out) {
    // Built in place: this runs before the first glyph after every colour change.
    char sequence[sgr_capacity] = {'\x1b', '['};
    char* end = sequence + 2;
    if (wanted_foreground_ != shown_foreground_) {
        end = std::to_chars(end, std::end(sequence), foreground_sgr(wanted_foreground_)).ptr;
    }
    if (wanted_blink_ != shown_blink_) {
        if (end != sequence + 2) {
            *end++ = ';';
        }
        const std::string_view blink = wanted_blink_ ? "5" : "25";
        end = std::copy(blink.begin(), blink.end(), end);
    }
    *end++ = 'm';
    out.append(std::string_view(sequence, static_cast<std::size_t>(end - sequence)));
    shown_foreground_ = wanted_foreground_;
    shown_blink_ = wanted_blink_;
}

}  // namespace console
