// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The terminal's character set: the bytes each code page 437 glyph is written
// as, and the code page 437 byte each typed byte is read as. Pure: the set's
// own encoding comes in as a function.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/core/cp437.h"

namespace console {

// True for the sets written in UTF-8: UTF-8 itself, and the C or POSIX
// locale's ASCII, whose sessions mostly run in UTF-8 terminals.
constexpr bool writes_utf8(std::string_view codeset) {
    return codeset == "UTF-8" || codeset == "utf8" || codeset == "ANSI_X3.4-1968" || codeset == "ASCII";
}

// A close ASCII stand-in for every code page 437 glyph, for the sets that
// lack it: one cell each, as the glyph takes. Written by hand: iconv's
// transliteration depends on the locale and may give several characters.
inline constexpr std::string_view cp437_ascii_stand_ins =
    " oO****.ooo*****"  // 0x00-0x0F: blank, faces, suits, bullets, notes, sun
    "><|!PS_|^v><L-^v"  // 0x10-0x1F: triangles, arrows, pilcrow, section
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAA"   // 0x80-0x8F
    "EaAooouuyOUcLYPf"   // 0x90-0x9F
    "aiounNao?--//!<>"   // 0xA0-0xAF
    ".:#|+++++++|++++"   // 0xB0-0xBF: shades and box drawing
    "++++-+++++++++=+"   // 0xC0-0xCF
    "++++++++++++####"   // 0xD0-0xDF: box drawing and blocks
    "aBGpSsutFOOd8oen"   // 0xE0-0xEF: Greek and maths
    "=+><()/~o..vn2# ";  // 0xF0-0xFF

class Charset {
public:
    // UTF-8: every glyph as itself, typed bytes as UTF-8.
    Charset() : to_terminal_(cp437_glyphs_utf8) {}

    // An 8-bit set, whose byte for a Unicode character `encode` gives, or
    // nothing where it has none: a glyph it has as that byte, any other as its
    // ASCII stand-in, and never a byte 0x80-0x9F, which 8-bit terminals take
    // as controls. A typed byte from 0x80 up reads as the glyph the set gives it.
    template <typename Encode>
    static Charset eight_bit(Encode encode) {
        Charset charset;
        charset.is_utf8_ = false;
        charset.from_terminal_.fill(replacement);
        // From the top down, so that a set's byte reads back as the lowest code
        // page 437 byte with its glyph, as in UTF-8.
        for (int byte = 255; byte >= 0; --byte) {
            const char32_t glyph = cp437_glyphs[static_cast<std::size_t>(byte)];
            const std::optional<std::uint8_t> encoded = glyph < 0x80 ? std::nullopt : encode(glyph);
            charset.set_glyph(static_cast<std::uint8_t>(byte), encoded);
        }
        return charset;
    }

    bool is_utf8() const { return is_utf8_; }

    // Output: the bytes that show a code page 437 byte's glyph on the terminal.
    std::string_view to_terminal(std::uint8_t cp437_byte) const { return to_terminal_[cp437_byte].view(); }

    // Input, in an 8-bit set: the code page 437 byte that a byte from 0x80 up
    // typed at the terminal stands for; '?' where it stands for none.
    std::uint8_t from_terminal(std::uint8_t typed_byte) const { return from_terminal_[typed_byte]; }

private:
    static constexpr std::uint8_t replacement = '?';

    // Writes the byte's glyph as `encoded` where that is an 8-bit set's glyph, else as ASCII.
    void set_glyph(std::uint8_t cp437_byte, std::optional<std::uint8_t> encoded);

    bool is_utf8_ = true;
    std::array<Utf8Char, 256> to_terminal_;
    std::array<std::uint8_t, 256> from_terminal_{};
};

}  // namespace console
