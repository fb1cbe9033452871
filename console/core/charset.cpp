// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// How an 8-bit set writes each code page 437 glyph (its own byte, ASCII, or an
// ASCII stand-in), and which glyph each of its typed bytes reads as.
#include "console/core/charset.h"

namespace console {

namespace {
// 8-bit terminals take 0x80-0x9F as C1 controls; a set's bytes from here up are glyphs.
constexpr std::uint8_t first_8_bit_glyph = 0xA0;

Utf8Char single_byte(std::uint8_t byte) {
    Utf8Char bytes;
    bytes.bytes[0] = static_cast<char>(byte);
    bytes.length = 1;
    return bytes;
}
}  // namespace

static_assert(cp437_ascii_stand_ins.size() == 256);

void Charset::set_glyph(std::uint8_t cp437_byte, std::optional<std::uint8_t> encoded) {
    const char32_t glyph = cp437_glyphs[cp437_byte];
    if (encoded && *encoded >= first_8_bit_glyph) {
        to_terminal_[cp437_byte] = single_byte(*encoded);
        from_terminal_[*encoded] = cp437_byte;
    } else if (glyph < 0x80) {
        to_terminal_[cp437_byte] = single_byte(static_cast<std::uint8_t>(glyph));
    } else {
        to_terminal_[cp437_byte] = single_byte(static_cast<std::uint8_t>(cp437_ascii_stand_ins[cp437_byte]));
    }
}

}  // namespace console
