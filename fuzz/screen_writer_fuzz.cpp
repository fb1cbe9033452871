// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Fuzzes the screen writer with a run of every one of its operations, the
// run's modes included, on every kind of screen in both dialects and both
// kinds of character set, and reads its output as a terminal would. Besides
// crashes and sanitizer reports it checks that
// - no raw control byte reaches the terminal: only bell, backspace, line feed
//   and carriage return, the writer's own colour sequences (ESC [ ... m), its
//   clearing (a reset, on a colour screen the black background, then
//   ESC [H ESC [2J), its modes (xterm's "meta sends Escape", saved and set as
//   the modes are entered, restored as they are left, never in Emacs's
//   dialect; a reset as they are left; the black again as they are entered
//   again on a colour screen) and its erases (each line a line feed brings
//   in while the black is shown, and the screen below the cursor where the
//   black was shown as the modes are left or entered again); no C1 control;
//   valid UTF-8 throughout, or one byte a glyph in an 8-bit set; and into a
//   pipe no escape sequence at all;
// - every byte of text but those four controls shows as exactly one glyph;
// - the writer's column is the terminal's: it never backs over the left edge,
//   and wraps at once at the last column;
// - a colour sequence is written only right before a glyph and only for a
//   change; each glyph shows in the colour last set, one sequence per colour;
//   the colours after the modes were left come back with the next glyph;
// - as the Linux console sees it, where SGR 90-97 are bold and a colour: a
//   normal colour never shows with the bold of a bright one before it, and
//   22 (normal intensity) comes only to end that bold;
// - in Emacs's dialect, which reads every SGR parameter it does not know as a
//   reset of all: none but the colours, 5 and the reset of all followed by
//   its black (0;40), which ends blink;
// - nothing is held back across calls: a text split in two writes the same bytes.
//
// Input: two header bytes (the first: the screen's kind, plain, colour or
// monochrome, as its value modulo 3, the dialect, xterm's or Emacs's, as the
// next factor of 2, and the character set, UTF-8 or Latin-1, as the next; the
// second: the width less one), then operations, each a byte and its operands:
//   'c' colour      set_color           'n'  line_end
//   'w' width - 1   set_width           'k'  clear
//   'e' enter_modes                     'l'  leave_modes
//   'r' reenter_modes
//   't' length and that many bytes: text
// The modes are used as the services use them: entered once before the
// rest, left, entered again only after being left; a mode operation out of
// that order is skipped. Any other byte is a text of that one byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "console/core/screen_writer.h"

namespace {

using console::Charset;
using console::ScreenDialect;
using console::ScreenKind;
using console::ScreenWriter;

constexpr char escape = '\x1b';
constexpr std::string_view reset_sequence = "\x1b[0m";
constexpr std::string_view black_background_sequence = "\x1b[40;48;5;16;25m";
constexpr std::string_view eterm_black_background_sequence = "\x1b[40m";
constexpr std::string_view clear_sequence = "\x1b[H\x1b[2J";
constexpr std::string_view erase_line_sequence = "\x1b[K";
constexpr std::string_view erase_below_sequence = "\x1b[J";
constexpr std::string_view meta_on_sequence = "\x1b[?1036s\x1b[?1036h";
constexpr std::string_view meta_restored_sequence = "\x1b[?1036r";

void require(bool holds, const char* invariant) {
    if (!holds) {
        std::fprintf(stderr, "screen writer invariant broken: %s\n", invariant);
        std::abort();
    }
}

// The colour the writer was last told to use; above 15 means blink.
struct WantedColor {
    int foreground = -1;  // -1: the terminal's default
    bool blink = false;
};

WantedColor wanted_color(std::uint8_t color) { return {color & 15, color > 15}; }

enum class Operation { text, line_end, clear, enter_modes, leave_modes, reenter_modes };

// Where the run's modes are, as the services hold them.
enum class Modes { never_entered, held, left };

Charset latin1() {
    return Charset::eight_bit([](char32_t character) -> std::optional<std::uint8_t> {
        return character < 0x100 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(character)) : std::nullopt;
    });
}

// One UTF-8 character at the start of `bytes`, checked to be in its shortest
// form; its code point and length.
std::pair<char32_t, std::size_t> decode_utf8(std::string_view bytes) {
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    std::size_t length = 0;
    char32_t code_point = 0;
    if (lead < 0x80) {
        return {lead, 1};
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
    } else {
        require(lead >= 0xF0 && lead <= 0xF4, "valid UTF-8 lead byte");
        length = 4;
        code_point = lead & 0x07;
    }
    require(bytes.size() >= length, "a whole UTF-8 character in one operation");
    for (std::size_t i = 1; i < length; ++i) {
        const auto continuation = static_cast<std::uint8_t>(bytes[i]);
        require((continuation & 0xC0) == 0x80, "valid UTF-8 continuation byte");
        code_point = code_point << 6 | (continuation & 0x3F);
    }
    const std::size_t shortest = code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
    require(length == shortest, "UTF-8 in its shortest form");
    require((code_point < 0xD800 || code_point > 0xDFFF) && code_point <= 0x10FFFF, "a Unicode scalar value");
    return {code_point, length};
}

// What a terminal makes of the writer's output, as far as the checks need it.
class TerminalView {
public:
    TerminalView(ScreenKind kind, ScreenDialect dialect, bool utf8, int width_columns)
        : is_terminal_(kind != ScreenKind::plain),
          shows_color_(kind == ScreenKind::color),
          is_eterm_(dialect == ScreenDialect::eterm),
          utf8_(utf8),
          width_columns_(width_columns) {}

    // A narrower window keeps the cursor on its last column, as terminals do.
    void set_width(int width_columns) {
        width_columns_ = width_columns;
        column_ = std::min(column_, width_columns_ - 1);
    }

    // Reads the bytes of one operation.
    void take(std::string_view out, const WantedColor& wanted, Operation operation) {
        bool color_sequence_unused = false;
        const bool black_shown_before = black_shown_;
        std::size_t at = 0;
        const auto starts_with = [&](std::string_view sequence) { return out.substr(at).starts_with(sequence); };
        while (at < out.size()) {
            const char byte = out[at];
            if (byte == escape) {
                require(is_terminal_, "no escape sequence into a pipe");
                if (starts_with(meta_on_sequence)) {
                    require(!is_eterm_, "no mode 1036 in Emacs's dialect");
                    require(operation == Operation::enter_modes || operation == Operation::reenter_modes,
                            "Alt sends Esc from the modes' entering on");
                    require(!meta_mode_on_, "the user's setting saved once before it is changed");
                    meta_mode_on_ = true;
                    at += meta_on_sequence.size();
                } else if (starts_with(meta_restored_sequence)) {
                    require(operation == Operation::leave_modes && meta_mode_on_,
                            "the user's setting restored as the modes are left, after it was saved");
                    meta_mode_on_ = false;
                    at += meta_restored_sequence.size();
                } else if (starts_with(reset_sequence)) {
                    require(operation == Operation::clear || operation == Operation::leave_modes,
                            "a reset only to clear or to leave the modes");
                    at = take_reset(out, at + reset_sequence.size(), operation);
                } else if (starts_with(erase_below_sequence)) {
                    require((operation == Operation::leave_modes && black_shown_before && !black_shown_) ||
                                (operation == Operation::reenter_modes && black_shown_),
                            "the screen below erased only from the black at the modes' leaving, or in it again");
                    at += erase_below_sequence.size();
                } else if (operation == Operation::reenter_modes && starts_with(background())) {
                    require(shows_color_, "the black again only on a colour screen");
                    black_shown_ = true;
                    at += background().size();
                } else if (starts_with(erase_line_sequence)) {
                    require(black_shown_ && at > 0 && out[at - 1] == '\n',
                            "a line is erased only as a line feed brings it in while the black is shown");
                    at += erase_line_sequence.size();
                } else {
                    require(shows_color_, "no colour sequence on a monochrome screen");
                    require(operation == Operation::text || operation == Operation::line_end, "colours only with text");
                    at = take_color_sequence(out, at);
                    color_sequence_unused = true;
                }
            } else if (byte == '\a') {
                ++at;
            } else if (byte == '\b') {
                require(!is_terminal_ || column_ > 0, "no backspace at the left edge");
                --column_;
                ++at;
            } else if (byte == '\n') {
                ++at;
                require(!black_shown_ || out.substr(at).starts_with(erase_line_sequence),
                        "every line a line feed brings in while the black is shown is erased in it");
            } else if (byte == '\r') {
                column_ = 0;
                ++at;
            } else {
                require(static_cast<std::uint8_t>(byte) >= 0x20 && byte != 0x7F, "no raw control byte");
                if (utf8_) {
                    const auto [code_point, length] = decode_utf8(out.substr(at));
                    require(code_point < 0x80 || code_point > 0x9F, "no C1 control");
                    at += length;
                } else {
                    require(static_cast<std::uint8_t>(byte) < 0x80 || static_cast<std::uint8_t>(byte) > 0x9F,
                            "no C1 control in an 8-bit set");
                    ++at;
                }
                take_glyph(wanted);
                color_sequence_unused = false;
                if (is_terminal_ && column_ == width_columns_) {
                    require(out.substr(at, 2) == "\r\n", "a full line moves to the next at once");
                    column_ = 0;
                    at += 1;  // the line feed is read next, with what follows it
                }
            }
        }
        require(!color_sequence_unused, "a colour sequence only right before a glyph");
        if (operation == Operation::enter_modes || operation == Operation::reenter_modes) {
            require(meta_mode_on_ != is_eterm_ || !is_terminal_, "Alt sends Esc while the modes are held");
        }
        if (operation == Operation::reenter_modes) {
            require(black_shown_ == shows_color_, "the black again on a colour screen as the modes are entered again");
        }
        if (operation == Operation::leave_modes) {
            require(!meta_mode_on_ && !black_shown_ && shown_foreground_sgr_ < 0 && !shown_blink_,
                    "the user's own modes and the terminal's defaults as the modes are left");
        }
    }

    int column() const { return column_; }
    std::size_t glyphs() const { return glyphs_; }

private:
    std::string_view background() const {
        return is_eterm_ ? eterm_black_background_sequence : black_background_sequence;
    }

    // What follows a reset: for a clear, the black background on a colour
    // screen, then the clear; the index after it. The terminal then shows its
    // default foreground.
    std::size_t take_reset(std::string_view out, std::size_t at, Operation operation) {
        shown_foreground_sgr_ = -1;
        shown_blink_ = false;
        console_bold_ = false;
        black_shown_ = false;
        if (operation == Operation::leave_modes) {
            return at;
        }
        if (shows_color_) {
            require(out.substr(at).starts_with(background()), "a colour screen is cleared black");
            at += background().size();
            black_shown_ = true;
        }
        require(out.substr(at).starts_with(clear_sequence), "a reset only to clear");
        column_ = 0;
        return at + clear_sequence.size();
    }

    // ESC [ parameters m, each parameter a change of foreground or blink; the index after it.
    std::size_t take_color_sequence(std::string_view out, std::size_t at) {
        require(out.substr(at, 2) == "\x1b[", "only CSI sequences");
        const std::size_t end = out.find('m', at);
        require(end != std::string_view::npos, "a colour sequence ends with m");
        std::string_view parameters = out.substr(at + 2, end - at - 2);
        require(!parameters.empty(), "no bare ESC [m");
        bool first = true;
        while (!parameters.empty()) {
            const std::size_t separator = std::min(parameters.find(';'), parameters.size());
            const std::string_view parameter = parameters.substr(0, separator);
            require(!parameter.empty() && parameter.size() <= 2 &&
                        parameter.find_first_not_of("0123456789") == std::string_view::npos,
                    "colour parameters are numbers");
            parameters.remove_prefix(std::min(separator + 1, parameters.size()));
            if (parameter == "0") {
                require(is_eterm_ && first && shown_blink_ && parameters.starts_with("40"),
                        "a reset inside a colour change only in Emacs's dialect, first, to end blink, with its black");
                shown_foreground_sgr_ = -1;
                shown_blink_ = false;
                parameters.remove_prefix(std::min<std::size_t>(3, parameters.size()));
            } else {
                take_color_parameter(std::stoi(std::string(parameter)));
            }
            first = false;
        }
        return end + 1;
    }

    void take_color_parameter(int parameter) {
        if ((parameter >= 30 && parameter <= 37) || (parameter >= 90 && parameter <= 97)) {
            require(parameter != shown_foreground_sgr_, "a foreground sequence changes the foreground");
            shown_foreground_sgr_ = parameter;
            console_bold_ = console_bold_ || parameter >= 90;
        } else if (parameter == 22) {
            require(!is_eterm_, "no 22 in Emacs's dialect, which reads it as a reset");
            require(console_bold_, "22 only ends a bright colour's intensity");
            console_bold_ = false;
        } else {
            require(parameter == 5 || (parameter == 25 && !is_eterm_),
                    "only foreground and blink are set, blink ended by 25 only outside Emacs's dialect");
            require(shown_blink_ != (parameter == 5), "a blink sequence changes blink");
            shown_blink_ = parameter == 5;
        }
    }

    void take_glyph(const WantedColor& wanted) {
        ++glyphs_;
        ++column_;
        if (is_terminal_) {
            require(column_ <= width_columns_, "never past the last column");
        }
        if (shows_color_) {
            require(shown_blink_ == wanted.blink, "a glyph blinks as last set");
            if (wanted.foreground < 0) {
                require(shown_foreground_sgr_ < 0, "the default colour until one is set");
            } else {
                require((shown_foreground_sgr_ >= 90) == (wanted.foreground >= 8), "bright colours 8-15 as SGR 90-97");
                require(is_eterm_ || wanted.foreground >= 8 || !console_bold_,
                        "a normal colour after a bright one without its bold on the Linux console");
                const auto [sgr, is_new] = sgr_of_foreground_.try_emplace(wanted.foreground, shown_foreground_sgr_);
                require(sgr->second == shown_foreground_sgr_, "a colour always shows as the same sequence");
                if (is_new) {
                    for (const auto& [foreground, other_sgr] : sgr_of_foreground_) {
                        require(foreground == wanted.foreground || other_sgr != shown_foreground_sgr_,
                                "two colours never show as the same sequence");
                    }
                }
            }
        }
    }

    bool is_terminal_;
    bool shows_color_;
    bool is_eterm_;
    bool utf8_;
    int width_columns_;
    int column_ = 0;
    std::size_t glyphs_ = 0;
    bool black_shown_ = false;   // the black background, which the writer erases lines in
    bool meta_mode_on_ = false;  // xterm's "meta sends Escape" set by the writer, the user's saved
    int shown_foreground_sgr_ = -1;
    bool shown_blink_ = false;
    // The bold the Linux console takes from SGR 90-97, which a later 30-37 keeps.
    bool console_bold_ = false;
    std::map<int, int> sgr_of_foreground_;
};

bool shows_as_glyph(std::uint8_t byte) { return byte != '\a' && byte != '\b' && byte != '\n' && byte != '\r'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::minstd_rand random(static_cast<std::uint32_t>(std::hash<std::string_view>{}(input)));
    constexpr ScreenKind kinds[] = {ScreenKind::plain, ScreenKind::color, ScreenKind::monochrome};
    const ScreenKind kind = kinds[data[0] % 3];
    const ScreenDialect dialect = data[0] / 3 % 2 == 0 ? ScreenDialect::xterm : ScreenDialect::eterm;
    const bool utf8 = data[0] / 6 % 2 == 0;
    const Charset charset = utf8 ? Charset() : latin1();
    const bool is_terminal = kind != ScreenKind::plain;
    ScreenWriter writer(kind, dialect, data[1] + 1, charset);
    ScreenWriter split_writer(kind, dialect, data[1] + 1, charset);
    TerminalView view(kind, dialect, utf8, data[1] + 1);
    WantedColor wanted;
    Modes modes = Modes::never_entered;
    std::size_t text_glyphs = 0;

    std::size_t at = 2;
    const auto operand = [&]() -> std::optional<std::uint8_t> {
        return at < size ? std::optional<std::uint8_t>(data[at++]) : std::nullopt;
    };
    while (at < size) {
        const char code = input[at++];
        console::ByteBuffer out;
        console::ByteBuffer split_out;
        Operation operation = Operation::text;
        if (code == 'c' || code == 'w') {
            const auto value = operand();
            if (!value) {
                break;
            }
            if (code == 'c') {
                writer.set_color(*value);
                split_writer.set_color(*value);
                wanted = wanted_color(*value);
            } else {
                writer.set_width(*value + 1);
                split_writer.set_width(*value + 1);
                view.set_width(*value + 1);
            }
        } else if (code == 'e' || code == 'l' || code == 'r') {
            const Modes from = code == 'e' ? Modes::never_entered : code == 'l' ? Modes::held : Modes::left;
            if (modes != from) {
                continue;
            }
            modes = code == 'l' ? Modes::left : Modes::held;
            operation = code == 'e'   ? Operation::enter_modes
                        : code == 'l' ? Operation::leave_modes
                                      : Operation::reenter_modes;
            using Mode = void (ScreenWriter::*)(console::ByteBuffer&);
            const Mode mode = code == 'e'   ? &ScreenWriter::enter_modes
                              : code == 'l' ? &ScreenWriter::leave_modes
                                            : &ScreenWriter::reenter_modes;
            (writer.*mode)(out);
            (split_writer.*mode)(split_out);
        } else if (code == 'n') {
            operation = Operation::line_end;
            writer.line_end(out);
            split_writer.line_end(split_out);
        } else if (code == 'k') {
            operation = Operation::clear;
            writer.clear(out);
            split_writer.clear(split_out);
        } else {
            std::string_view text = input.substr(at - 1, 1);
            if (code == 't') {
                const std::size_t length = operand().value_or(0);
                text = input.substr(at, length);
                at += text.size();
            }
            writer.text(text, out);
            const std::size_t split = random() % (text.size() + 1);
            split_writer.text(text.substr(0, split), split_out);
            split_writer.text(text.substr(split), split_out);
            for (char byte : text) {
                text_glyphs += shows_as_glyph(static_cast<std::uint8_t>(byte)) ? 1 : 0;
            }
        }
        require(out.view() == split_out.view(), "a text split in two writes the same bytes");
        view.take(out.view(), wanted, operation);
        require(!is_terminal || view.column() == writer.column(), "the writer's column is the terminal's");
    }
    require(view.glyphs() == text_glyphs, "every byte of text shows as one glyph");
    return 0;
}
