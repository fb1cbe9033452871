// A text of 0 to 255 code page 437 bytes, held with its length, copied by value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "console/core/cp437.h"

namespace console {

class counted_string {
public:
    static constexpr std::size_t capacity = 255;

    constexpr counted_string() = default;

    // From code page 437 bytes; more than 255 of them throws (a build error in a constant).
    constexpr explicit counted_string(std::string_view cp437_bytes) {
        if (cp437_bytes.size() > capacity) {
            throw std::length_error("counted_string holds at most 255 bytes");
        }
        for (char byte : cp437_bytes) {
            bytes_[length_++] = byte;
        }
    }

    constexpr std::string_view view() const { return {bytes_.data(), length_}; }
    constexpr std::size_t size() const { return length_; }

    // Appends one byte; throws when the text is full.
    constexpr void push_back(char byte) {
        if (length_ == capacity) {
            throw std::length_error("counted_string holds at most 255 bytes");
        }
        bytes_[length_++] = byte;
    }

    constexpr bool operator==(const counted_string& other) const { return view() == other.view(); }

private:
    std::array<char, capacity> bytes_{};
    std::uint8_t length_ = 0;
};

// Decodes the next UTF-8 character of a well-formed literal; throws on malformed input.
constexpr char32_t decode_utf8_literal(std::string_view utf8, std::size_t& position) {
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
        throw std::invalid_argument("malformed UTF-8 in a text literal");
    }
    for (int i = 0; i < continuation_count; ++i) {
        if (position >= utf8.size() || (static_cast<unsigned char>(utf8[position]) & 0xC0) != 0x80) {
            throw std::invalid_argument("malformed UTF-8 in a text literal");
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
            throw std::invalid_argument("character not in code page 437");
        }
        result.push_back(static_cast<char>(*byte));
    }
    return result;
}

}  // namespace console
