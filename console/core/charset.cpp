#include "console/core/charset.h"

namespace console {

namespace {
constexpr std::uint8_t replacement = '?';
// 8-bit terminals take 0x80-0x9F as C1 controls; a set's bytes from here up are glyphs.
constexpr std::uint8_t first_8_bit_glyph = 0xA0;

Utf8Char single_byte(std::uint8_t byte) {
    Utf8Char bytes;
    bytes.bytes[0] = static_cast<char>(byte);
    bytes.length = 1;
    return bytes;
}
}  // namespace

Charset::Charset() : glyphs_(cp437_glyphs_utf8) {}

Charset Charset::eight_bit(const Encoder& encode) {
    static_assert(cp437_ascii_stand_ins.size() == 256);
    Charset charset;
    charset.is_utf8_ = false;
    charset.typed_.fill(replacement);
    // From the top down, so that a set's byte reads back as the lowest code
    // page 437 byte with its glyph, as in UTF-8.
    for (int byte = 255; byte >= 0; --byte) {
        const char32_t glyph = cp437_glyphs[static_cast<std::size_t>(byte)];
        const auto stand_in = static_cast<std::uint8_t>(cp437_ascii_stand_ins[static_cast<std::size_t>(byte)]);
        const std::optional<std::uint8_t> encoded = glyph < 0x80 ? std::nullopt : encode(glyph);
        if (encoded && *encoded >= first_8_bit_glyph) {
            charset.glyphs_[static_cast<std::size_t>(byte)] = single_byte(*encoded);
            charset.typed_[*encoded] = static_cast<std::uint8_t>(byte);
        } else {
            charset.glyphs_[static_cast<std::size_t>(byte)] = single_byte(glyph < 0x80 ? static_cast<std::uint8_t>(glyph) : stand_in);
        }
    }
    return charset;
}

}  // namespace console
