// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A text of 0 to 255 code page 437 bytes, held with its length, copied by value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/core/cp437.h"

namespace console {

// Not constexpr and never defined: a text literal that reaches one of them
// stops the build, and the compiler's message names the fault.
void text_literal_longer_than_255_bytes();
void malformed_utf8_in_text_literal();
void text_literal_character_not_in_code_page_437();

class counted_string {
public:
    static constexpr std::size_t capacity = 255;

    constexpr counted_string() = default;

    // From code page 437 bytes; more than 255 of them end the program (a
    // build error in a constant): no text of the programs is that long.
    constexpr explicit counted_string(std::string_view cp437_bytes) {
        for (char byte : cp437_bytes) {
            push_back(byte);
        }
    }

    constexpr std::string_view view() const { return {bytes_.data(), length_}; }
    constexpr std::size_t size() const { return length_; }

    // Appends one byte; a full text ends the program.
    constexpr void push_back(char byte) {
        if (length_ == capacity) {
            std::abort();
        }
        bytes_[length_++] = byte;
    }

private:
    std::array<char, capacity> bytes_{};
    std::uint8_t length_ = 0;
};

// Decodes the next UTF-8 character of a well-formed literal.
consteval char32_t decode_utf8_literal(std::string_view utf8, std::size_t& position) {
    const auto lead = static_cast<unsigned char>(utf8[position++]);
    int continuation_count = 0;
    char32_t character = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        continuation_count = 3;
        character = lead & 0x07;
    } else if (lead >= 0xE0) {
        continuation_count = 2;
        character = lead & 0x0F;
    } else if (lead >= 0xC0) {
        continuation_count = 1;
        character = lead & 0x1F;
    } else if (lead >= 0x80) {
        malformed_utf8_in_text_literal();
    }
    for (int i = 0; i < continuation_count; ++i) {
        if (position >= utf8.size() || (static_cast<unsigned char>(utf8[position]) & 0xC0) != 0x80) {
            malformed_utf8_in_text_literal();
        }
        character = (character << 6) | (static_cast<unsigned char>(utf8[position++]) & 0x3F);
    }
    return character;
}

// A UTF-8 literal held as code page 437 bytes: "Helsingissä"_cp437.
// A character that code page 437 lacks stops the build.
consteval counted_string operator""_cp437(const char* utf8, std::size_t size) {
    const std::string_view text(utf8, size);
    counted_string result;
    for (std::size_t position = 0; position < text.size();) {
        const auto byte = cp437_from_unicode(decode_utf8_literal(text, position));
        if (!byte) {
            text_literal_character_not_in_code_page_437();
        }
        if (result.size() == counted_string::capacity) {
            text_literal_longer_than_255_bytes();
        }
        result.push_back(static_cast<char>(*byte));
    }
    return result;
}

}  // namespace console
