// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Bytes from the keyboard in, PC keys out: the terminal's character set to
// code page 437, escape sequences to scan codes. Pure: no read(), no clock.
//
// - In an 8-bit set, a byte from 0x80 up is the glyph the set gives it, or
//   '?' where code page 437 has none; in UTF-8 it starts a character.
// - ASCII is the key itself, except DEL (0x7F), which terminals send for
//   Backspace: it becomes 8, as on a PC.
// - A character code page 437 lacks, and each maximal invalid piece of UTF-8
//   (a stray continuation byte, an overlong form, a surrogate, a value above
//   U+10FFFF, a cut-off sequence), gives the replacement '?' (0x3F): it is
//   plain ASCII, shows the same everywhere, and reads as "not understood". The
//   byte that showed a sequence was cut off is decoded anew, so no key is lost.
// - Escape sequences (CSI, SS3, the Linux console's CSI [A to [E, rxvt's
//   ^ $ @ and a-d forms), with or without modifiers, give the unmodified key's
//   scan code; Esc with a letter, a digit, - or = gives Alt with that key, as
//   the PC's BIOS reports it (Alt+1 120 ... Alt+0 129, Alt+- 130, Alt+= 131). Esc O is the start
//   of SS3, so Alt+Shift+O only comes through as the lone Esc O at a timeout.
// - An unknown sequence is dropped whole. A byte that cannot go on with a
//   sequence ends it, is dropped with it, and is decoded anew as a key of its
//   own. Parameters longer than max_parameter_bytes are not kept; such a
//   sequence is dropped up to its final byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/core/charset.h"

namespace console {

// One key as the PC keyboard gives it: a code page 437 character, or, for a
// function or cursor key, character 0 with the key's scan code.
struct Key {
    std::uint8_t character = 0;
    std::uint8_t scan_code = 0;

    bool operator==(const Key&) const = default;
};

class KeyDecoder {
public:
    // How long the terminal reader waits for the rest of a sequence before it
    // calls finish_pending(): a lone Esc is told from a sequence's start by this.
    static constexpr int escape_timeout_ms = 30;

    // Longer than any key's sequence; keeps a long paste from growing state.
    static constexpr std::size_t max_parameter_bytes = 32;

    // Keys decoded and not yet taken wait in order, this many at most; later
    // ones are dropped. A byte can end two keys (after Esc, one that is neither
    // a letter nor a sequence's start gives the Esc and its own key), but each
    // key has a first byte of its own, so there are never more keys than bytes:
    // taking the keys out at least once every key_capacity bytes, counted from
    // the first byte of a key still pending at the last take, loses none.
    static constexpr std::size_t key_capacity = 256;

    // Keys typed in the terminal's `charset`.
    explicit KeyDecoder(const Charset& charset = Charset()) : charset_(charset) {}

    // Takes the next byte read from the keyboard.
    void feed(std::uint8_t byte);

    // True while a started sequence (Esc, CSI, SS3 or UTF-8) waits for more bytes.
    bool awaiting_more() const;

    // No more bytes are coming soon: a lone Esc becomes the Esc key, a lone
    // Esc O Alt+O, a cut-off UTF-8 character the replacement '?', any other
    // cut-off escape sequence nothing.
    void finish_pending();

    // The earliest decoded key not yet taken.
    std::optional<Key> next_key();

private:
    enum class State { ground, escape, csi, ss3, linux_console_csi, utf8 };

    void feed_ground(std::uint8_t byte);
    void feed_escape(std::uint8_t byte);
    void feed_sequence(std::uint8_t byte);
    void feed_utf8(std::uint8_t byte);
    void start_utf8(std::uint8_t lead_byte);
    void start_sequence(State introduced);
    void finish_sequence(std::uint8_t final_byte);
    void push_key(Key key);
    void push_character(std::uint8_t character);
    void push_scan_code(std::uint8_t scan_code);
    std::string_view parameters() const { return {parameters_.data(), parameter_count_}; }

    Charset charset_;
    State state_ = State::ground;
    // Parameter and intermediate bytes of the sequence under way.
    std::array<char, max_parameter_bytes> parameters_{};
    std::size_t parameter_count_ = 0;
    bool parameters_overflowed_ = false;
    // The UTF-8 character under way: its bits so far, the continuation bytes
    // still to come, and the range the next one must lie in.
    char32_t code_point_ = 0;
    int continuation_bytes_missing_ = 0;
    std::uint8_t next_continuation_min_ = 0;
    std::uint8_t next_continuation_max_ = 0;
    // A ring: key_count_ keys from first_key_ on.
    std::array<Key, key_capacity> keys_{};
    std::size_t first_key_ = 0;
    std::size_t key_count_ = 0;
};

}  // namespace console
