// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The key decoder's states: UTF-8 or 8-bit bytes, Esc and its sequences, to PC keys.
#include "console/core/key_decoder.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "console/core/control_bytes.h"
#include "console/core/cp437.h"

namespace console {

namespace {

using namespace control_bytes;

constexpr std::uint8_t replacement = '?';

// Esc O starts SS3; only alone at a timeout is it Alt+O.
constexpr std::uint8_t alt_o_scan_code = 24;

// One key's escape sequence: the bytes after Esc that introduce it, the key
// number of a CSI's first parameter (1 when absent, as xterm sends it with a
// modifier), and the final byte.
struct EscapeSequence {
    std::string_view introducer;
    int key_number;
    char final_byte;
    std::uint8_t scan_code;
};

constexpr std::string_view csi = "[";
constexpr std::string_view ss3 = "O";
constexpr std::string_view linux_console_csi = "[[";

constexpr EscapeSequence escape_sequences[] = {
    // xterm, rxvt, tmux: cursor keys in normal and application mode.
    {csi, 1, 'A', 72},
    {csi, 1, 'B', 80},
    {csi, 1, 'C', 77},
    {csi, 1, 'D', 75},
    {csi, 1, 'H', 71},
    {csi, 1, 'F', 79},
    {ss3, 1, 'A', 72},
    {ss3, 1, 'B', 80},
    {ss3, 1, 'C', 77},
    {ss3, 1, 'D', 75},
    {ss3, 1, 'H', 71},
    {ss3, 1, 'F', 79},
    // Shift+Tab.
    {csi, 1, 'Z', 15},
    // F1-F4: SS3 plain, CSI with a modifier.
    {ss3, 1, 'P', 59},
    {ss3, 1, 'Q', 60},
    {ss3, 1, 'R', 61},
    {ss3, 1, 'S', 62},
    {csi, 1, 'P', 59},
    {csi, 1, 'Q', 60},
    {csi, 1, 'R', 61},
    {csi, 1, 'S', 62},
    // VT220 editing and function keys (Linux console, rxvt, tmux, xterm).
    {csi, 1, '~', 71},
    {csi, 2, '~', 82},
    {csi, 3, '~', 83},
    {csi, 4, '~', 79},
    {csi, 5, '~', 73},
    {csi, 6, '~', 81},
    {csi, 7, '~', 71},
    {csi, 8, '~', 79},
    {csi, 11, '~', 59},
    {csi, 12, '~', 60},
    {csi, 13, '~', 61},
    {csi, 14, '~', 62},
    {csi, 15, '~', 63},
    {csi, 17, '~', 64},
    {csi, 18, '~', 65},
    {csi, 19, '~', 66},
    {csi, 20, '~', 67},
    {csi, 21, '~', 68},
    {csi, 23, '~', 133},
    {csi, 24, '~', 134},
    // Linux console F1-F5.
    {linux_console_csi, 1, 'A', 59},
    {linux_console_csi, 1, 'B', 60},
    {linux_console_csi, 1, 'C', 61},
    {linux_console_csi, 1, 'D', 62},
    {linux_console_csi, 1, 'E', 63},
};

// rxvt shows a modifier in the final byte instead of a parameter.
struct ModifiedFinal {
    char modified;
    char plain;
};

constexpr ModifiedFinal rxvt_modified_finals[] = {
    {'^', '~'}, {'$', '~'}, {'@', '~'}, {'a', 'A'}, {'b', 'B'}, {'c', 'C'}, {'d', 'D'},
};

// The PC keyboard's rows as the BIOS reports Alt with their keys: a letter
// gives its key's scan code; a key of the top row (1 to 0, - and =) its scan
// code plus 118, since those codes already name Ctrl+Left and the like.
struct AltRow {
    std::string_view characters;
    std::uint8_t first_code;
};

constexpr AltRow alt_rows[] = {
    {"QWERTYUIOP", 16},
    {"ASDFGHJKL", 30},
    {"ZXCVBNM", 44},
    {"1234567890-=", 120},
};

// The well-formed UTF-8 lead bytes, with the range their first continuation
// byte must lie in; later continuation bytes are 0x80-0xBF. This shuts out
// overlong forms, surrogates and values above U+10FFFF.
struct Utf8Lead {
    std::uint8_t first_lead;
    std::uint8_t last_lead;
    int continuation_bytes;
    std::uint8_t second_min;
    std::uint8_t second_max;
};

constexpr Utf8Lead utf8_leads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF}, {0xED, 0xED, 2, 0x80, 0x9F},
    {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF}, {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

constexpr std::uint8_t continuation_min = 0x80;
constexpr std::uint8_t continuation_max = 0xBF;

// rxvt ends its Shift forms with '$', which ECMA-48 counts as an intermediate
// byte; no key sends an intermediate, so it is taken as final here.
bool is_final_byte(std::uint8_t byte) { return (byte >= 0x40 && byte <= 0x7E) || byte == '$'; }

bool is_parameter_or_intermediate_byte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }

std::optional<std::uint8_t> alt_scan_code(std::uint8_t byte) {
    const char letter = static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
    for (const AltRow& row : alt_rows) {
        if (const auto position = row.characters.find(letter); position != std::string_view::npos) {
            return static_cast<std::uint8_t>(row.first_code + position);
        }
    }
    return std::nullopt;
}

// The key number of a CSI: its first parameter, 1 when absent; nullopt for
// anything no key sends (private markers, intermediates, a number too large).
std::optional<int> csi_key_number(std::string_view parameters) {
    const bool numeric = std::all_of(parameters.begin(), parameters.end(), [](char byte) {
        return (byte >= '0' && byte <= '9') || byte == ';' || byte == ':';
    });
    if (!numeric) {
        return std::nullopt;
    }
    const std::string_view first(parameters.data(), std::min(parameters.find_first_of(";:"), parameters.size()));
    if (first.empty()) {
        return 1;
    }
    int number = 0;
    if (std::from_chars(first.data(), first.data() + first.size(), number).ec != std::errc{}) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::uint8_t> sequence_scan_code(std::string_view introducer, std::string_view parameters,
                                               char final_byte) {
    const auto modified =
        std::find_if(std::begin(rxvt_modified_finals), std::end(rxvt_modified_finals),
                     [&](const ModifiedFinal& candidate) { return candidate.modified == final_byte; });
    const char plain_final = modified != std::end(rxvt_modified_finals) ? modified->plain : final_byte;
    const std::optional<int> number = csi_key_number(parameters);
    if (!number) {
        return std::nullopt;
    }
    // Only a CSI names its key by number; elsewhere parameters are modifiers.
    const int key_number = introducer == csi ? *number : 1;
    const auto found =
        std::find_if(std::begin(escape_sequences), std::end(escape_sequences), [&](const EscapeSequence& sequence) {
            return sequence.introducer == introducer && sequence.key_number == key_number &&
                   sequence.final_byte == plain_final;
        });
    if (found == std::end(escape_sequences)) {
        return std::nullopt;
    }
    return found->scan_code;
}

}  // namespace

void KeyDecoder::feed(std::uint8_t byte) {
    switch (state_) {
        case State::ground:
            feed_ground(byte);
            break;
        case State::escape:
            feed_escape(byte);
            break;
        case State::csi:
        case State::ss3:
        case State::linux_console_csi:
            feed_sequence(byte);
            break;
        case State::utf8:
            feed_utf8(byte);
            break;
    }
}

bool KeyDecoder::awaiting_more() const { return state_ != State::ground; }

void KeyDecoder::finish_pending() {
    switch (state_) {
        case State::escape:
            push_character(escape);
            break;
        case State::ss3:
            if (parameter_count_ == 0) {
                push_scan_code(alt_o_scan_code);
            }
            break;
        case State::utf8:
            push_character(replacement);
            break;
        case State::ground:
        case State::csi:
        case State::linux_console_csi:
            break;
    }
    state_ = State::ground;
}

std::optional<Key> KeyDecoder::next_key() {
    if (key_count_ == 0) {
        return std::nullopt;
    }
    const Key key = keys_[first_key_];
    first_key_ = (first_key_ + 1) % key_capacity;
    --key_count_;
    return key;
}

void KeyDecoder::feed_ground(std::uint8_t byte) {
    if (byte == escape) {
        state_ = State::escape;
    } else if (byte == del) {
        push_character(backspace);
    } else if (byte < 0x80) {
        push_character(byte);
    } else if (!charset_.is_utf8()) {
        push_character(charset_.from_terminal(byte));
    } else {
        start_utf8(byte);
    }
}

void KeyDecoder::feed_escape(std::uint8_t byte) {
    if (byte == '[') {
        start_sequence(State::csi);
    } else if (byte == 'O') {
        start_sequence(State::ss3);
    } else if (byte == escape) {
        push_character(escape);
    } else if (const auto scan_code = alt_scan_code(byte)) {
        push_scan_code(*scan_code);
        state_ = State::ground;
    } else {
        push_character(escape);
        state_ = State::ground;
        feed_ground(byte);
    }
}

void KeyDecoder::start_sequence(State introduced) {
    state_ = introduced;
    parameter_count_ = 0;
    parameters_overflowed_ = false;
}

void KeyDecoder::feed_sequence(std::uint8_t byte) {
    if (state_ == State::csi && byte == '[' && parameter_count_ == 0) {
        state_ = State::linux_console_csi;
    } else if (is_final_byte(byte)) {
        finish_sequence(byte);
    } else if (is_parameter_or_intermediate_byte(byte)) {
        if (parameter_count_ < max_parameter_bytes) {
            parameters_[parameter_count_++] = static_cast<char>(byte);
        } else {
            parameters_overflowed_ = true;
        }
    } else {
        state_ = State::ground;
        feed_ground(byte);
    }
}

void KeyDecoder::finish_sequence(std::uint8_t final_byte) {
    if (!parameters_overflowed_) {
        const std::string_view introducer = state_ == State::csi ? csi : state_ == State::ss3 ? ss3 : linux_console_csi;
        if (const auto scan_code = sequence_scan_code(introducer, parameters(), static_cast<char>(final_byte))) {
            push_scan_code(*scan_code);
        }
    }
    state_ = State::ground;
}

// Written by hand: the standard library has no incremental UTF-8 decoder
// that does not depend on the process's locale.
void KeyDecoder::start_utf8(std::uint8_t lead_byte) {
    const auto lead = std::find_if(std::begin(utf8_leads), std::end(utf8_leads), [&](const Utf8Lead& candidate) {
        return lead_byte >= candidate.first_lead && lead_byte <= candidate.last_lead;
    });
    if (lead == std::end(utf8_leads)) {
        push_character(replacement);
        return;
    }
    state_ = State::utf8;
    continuation_bytes_missing_ = lead->continuation_bytes;
    code_point_ = lead_byte & (0x3F >> lead->continuation_bytes);
    next_continuation_min_ = lead->second_min;
    next_continuation_max_ = lead->second_max;
}

void KeyDecoder::feed_utf8(std::uint8_t byte) {
    if (byte < next_continuation_min_ || byte > next_continuation_max_) {
        push_character(replacement);
        state_ = State::ground;
        feed_ground(byte);
        return;
    }
    code_point_ = (code_point_ << 6) | (byte & 0x3F);
    next_continuation_min_ = continuation_min;
    next_continuation_max_ = continuation_max;
    if (--continuation_bytes_missing_ == 0) {
        state_ = State::ground;
        push_character(cp437_from_unicode(code_point_).value_or(replacement));
    }
}

void KeyDecoder::push_key(Key key) {
    if (key_count_ < key_capacity) {
        keys_[(first_key_ + key_count_) % key_capacity] = key;
        ++key_count_;
    }
}

void KeyDecoder::push_character(std::uint8_t character) { push_key(Key{character, 0}); }

void KeyDecoder::push_scan_code(std::uint8_t scan_code) { push_key(Key{0, scan_code}); }

}  // namespace console
