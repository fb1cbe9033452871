// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Code page 437's glyph table against iconv, its UTF-8, and the counted string
// and upper-casing built on it.
#include "console/core/cp437.h"
#include "console/console.h"
#include "console/core/counted_string.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>

using console::operator""_cp437;

namespace {

// glibc's own CP437 converter: the reference for the printable half of the table.
std::string iconv_cp437_to_utf8(unsigned char byte) {
    iconv_t converter = iconv_open("UTF-8", "CP437");
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* in_ptr = in;
    char* out_ptr = out;
    size_t in_left = 1;
    size_t out_left = sizeof out;
    // Moves out_ptr on and lowers out_left by the bytes written. For 0x84 (ä) that is two, so
    // out_left goes from 8 to 6 and the string returned is 8 - 6 = 2 bytes long.
    iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(converter);
    return std::string(out, sizeof out - out_left);
}

// The bytes the screen writer copies for a byte's glyph.
std::string glyph_utf8(int byte) { return std::string(console::cp437_glyphs_utf8[byte].view()); }

TEST(Cp437, PrintableGlyphsAgreeWithIconv) {
    for (int byte = 0x20; byte < 0x100; ++byte) {
        // iconv turns 0x7F into the DEL control character, while the table holds the PC's ⌂. The
        // loop starts at 0x20 for the same reason; the next test covers these bytes.
        if (byte == 0x7F) {
            continue;
        }
        EXPECT_EQ(glyph_utf8(byte), iconv_cp437_to_utf8(static_cast<unsigned char>(byte))) << "byte " << byte;
    }
}

TEST(Cp437, ControlBytesShowThePcGlyphs) {
    const struct {
        int byte;
        const char* glyph;
    } cases[] = {{0x00, " "}, {0x01, "☺"}, {0x03, "♥"}, {0x07, "•"}, {0x08, "◘"}, {0x09, "○"},
                 {0x0A, "◙"}, {0x0D, "♪"}, {0x1B, "←"}, {0x1F, "▼"}, {0x7F, "⌂"}};
    for (const auto& c : cases) {
        EXPECT_EQ(glyph_utf8(c.byte), c.glyph) << "byte " << c.byte;
    }
}

TEST(Cp437, EveryGlyphMapsBackToItsByte) {
    std::set<char32_t> seen;
    // Byte 0 is left out because it shows as a space, the glyph of 0x20, and would count as a
    // repeat.
    for (int byte = 1; byte < 0x100; ++byte) {
        const char32_t glyph = console::cp437_glyphs[byte];
        EXPECT_TRUE(seen.insert(glyph).second) << "glyph of byte " << byte << " repeats";
        if (byte < 0x20 || byte == 0x7F) {
            continue;  // a control byte's glyph is not ASCII, so it maps back to the glyph's byte
        }
        EXPECT_EQ(console::cp437_from_unicode(glyph), byte) << "byte " << byte;
    }
    EXPECT_EQ(console::cp437_from_unicode(U'\u263A'), 0x01);
    EXPECT_EQ(console::cp437_from_unicode(U'\u2302'), 0x7F);
    // An ASCII control character maps to its own value, not by way of a glyph: byte 0x1B shows ←,
    // yet U+001B still gives 0x1B.
    EXPECT_EQ(console::cp437_from_unicode(U'\x1B'), 0x1B);
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoByte) {
    for (char32_t character : {U'\u0080', U'\u20AC', U'\u00C3', U'\u00F8', U'\u4E2D', U'\U0001F600'}) {
        EXPECT_FALSE(console::cp437_from_unicode(character)) << static_cast<int>(character);
    }
}

TEST(Cp437, Utf8EncodingOfEachLengthAndItsBounds) {
    const struct {
        char32_t character;
        // A std::string, since U+0000 encodes as one zero byte, which a C string would take as its
        // end.
        std::string utf8;
    } cases[] = {
        {U'\0', std::string(1, '\0')},
        {U'A', "A"},
        {U'\x7F', "\x7F"},
        {U'\x80', "\xC2\x80"},
        {U'\u00E4', "\xC3\xA4"},
        {U'\u07FF', "\xDF\xBF"},
        {U'\u0800', "\xE0\xA0\x80"},
        {U'\u2500', "\xE2\x94\x80"},
        {U'\uFFFF', "\xEF\xBF\xBF"},
        {U'\U00010000', "\xF0\x90\x80\x80"},
        {U'\U0001F600', "\xF0\x9F\x98\x80"},
        {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
    };
    // The cases sit on both sides of each change of length: U+007F takes one byte and U+0080 two,
    // U+07FF two and U+0800 three, U+FFFF three and U+10000 four.
    for (const auto& c : cases) {
        std::string out = "x";  // appended after what is there
        out += console::utf8_of(c.character).view();
        EXPECT_EQ(out, "x" + c.utf8) << "U+" << std::hex << static_cast<std::uint32_t>(c.character);
    }
}

// The literals are converted as the code is compiled, so these hold or the test does not build.
static_assert("Helsingissä"_cp437.view() == "Helsingiss\x84");
static_assert("Münchenin é ö"_cp437.view() == "M\x81nchenin \x82 \x94");
static_assert("──"_cp437.view() == "\xC4\xC4");
static_assert(""_cp437.size() == 0);

TEST(CountedString, LiteralsAreHeldAsCodePage437Bytes) { EXPECT_EQ("Kysymys "_cp437.size(), 8u); }

TEST(CountedString, HoldsAtMost255Bytes) {
    const std::string longest(255, 'x');
    EXPECT_EQ(console::counted_string(longest).size(), 255u);
    // One byte too many must end the program, not be cut off; the empty pattern accepts any
    // message. EXPECT_DEATH runs its statement in a child process, so the test itself goes on.
    EXPECT_DEATH(console::counted_string(longest + "x"), "");
    console::counted_string full(longest);
    EXPECT_DEATH(full.push_back('x'), "");
}

}  // namespace

namespace {

TEST(UpperCase, OnlyAsciiLettersChange) {
    const struct {
        std::uint8_t in;
        std::uint8_t out;
    } cases[] = {{'a', 'A'}, {'m', 'M'},   {'z', 'Z'},   {'A', 'A'},   {'`', '`'},  {'{', '{'},
                 {'1', '1'}, {0x00, 0x00}, {0x84, 0x84}, {0x94, 0x94}, {0xFF, 0xFF}};
    for (const auto& c : cases) {
        EXPECT_EQ(console::upper_case(c.in), c.out) << int(c.in);
    }
}

}  // namespace
