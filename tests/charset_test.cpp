// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The terminal's character set, with the Linux edge's converter: glyphs written
// in each 8-bit set, typed bytes read back.
#include "console/core/charset.h"
#include "console/posix/codeset.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

using console::charset_of_codeset;

const char* const eight_bit_sets[] = {"ISO-8859-1", "ISO-8859-15", "CP1252", "KOI8-R"};

TEST(Charset, ChosenByTheLocalesCodeset) {
    const struct {
        const char* codeset;
        bool utf8;
    } cases[] = {
        {"UTF-8", true}, {"ANSI_X3.4-1968", true}, {"ISO-8859-1", false}, {"KOI8-R", false}, {"CP1252", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(console::writes_utf8(c.codeset), c.utf8) << c.codeset;
        EXPECT_EQ(charset_of_codeset(c.codeset).is_utf8(), c.utf8) << c.codeset;
    }
}

// The sets below are ones glibc's converter knows: else they would test the stand-ins alone.
TEST(Charset, TheTestedSetsAreKnownToTheConverter) {
    for (const char* codeset : eight_bit_sets) {
        const iconv_t converter = iconv_open(codeset, "UTF-32LE");
        EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << codeset;
        if (converter != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(converter);
        }
    }
}

TEST(Charset, Utf8WritesEveryGlyphAsItself) {
    const console::Charset utf8;
    EXPECT_TRUE(utf8.is_utf8());
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(utf8.to_terminal(static_cast<std::uint8_t>(byte)), console::cp437_glyphs_utf8[byte].view());
    }
}

TEST(Charset, GlyphsTheSetHasAreItsBytesTheOthersAsciiStandIns) {
    const struct {
        const char* codeset;
        std::uint8_t cp437_byte;
        std::string expected;
    } cases[] = {
        {"ISO-8859-1", 0x84, "\xE4"},  // ä
        {"ISO-8859-1", 0x94, "\xF6"},  // ö
        {"ISO-8859-1", 0x81, "\xFC"},  // ü
        {"ISO-8859-1", 0x82, "\xE9"},  // é
        {"ISO-8859-1", 0x8E, "\xC4"},  // Ä
        {"ISO-8859-1", 0x15, "\xA7"},  // §, the glyph of a control byte
        {"ISO-8859-1", 0xFF, "\xA0"},  // no-break space
        {"ISO-8859-1", 0xC4, "-"},     // the rule
        {"ISO-8859-1", 0x1B, "<"},     // Esc's arrow, whose UTF-8 holds 0x90
        {"ISO-8859-1", 0x9E, "P"},     // peseta
        {"ISO-8859-1", 0x00, " "},     {"ISO-8859-1", 'A', "A"},
        {"ISO-8859-15", 0x84, "\xE4"}, {"ISO-8859-15", 0xAC, "/"},  // ¼, which this set gave up for Œ
        {"CP1252", 0x84, "\xE4"},      {"CP1252", 0x9F, "f"},       // ƒ, which CP1252 holds at 0x83
        {"KOI8-R", 0x84, "a"},         {"KOI8-R", 0xC4, "-"},       // KOI8-R's ─ is 0x80
        {"KOI8-R", 0xB0, "."},                                      // and its ░ 0x90
        {"KOI8-R", 0xCD, "\xA0"},                                   // ═
    };
    for (const auto& c : cases) {
        EXPECT_EQ(charset_of_codeset(c.codeset).to_terminal(c.cp437_byte), c.expected)
            << c.codeset << ", byte " << int{c.cp437_byte};
    }
}

TEST(Charset, NoGlyphIsAControlByteOfAnEightBitTerminal) {
    for (const char* codeset : eight_bit_sets) {
        const console::Charset charset = charset_of_codeset(codeset);
        EXPECT_FALSE(charset.is_utf8());
        for (int byte = 0; byte < 256; ++byte) {
            const std::string_view glyph = charset.to_terminal(static_cast<std::uint8_t>(byte));
            ASSERT_EQ(glyph.size(), 1u) << codeset << ", byte " << byte << ": one cell, one byte";
            const auto written = static_cast<std::uint8_t>(glyph[0]);
            EXPECT_TRUE((written >= 0x20 && written < 0x7F) || written >= 0xA0)
                << codeset << ", byte " << byte << " is written as " << int{written};
        }
    }
}

TEST(Charset, TypedBytesReadAsTheGlyphsTheSetGivesThem) {
    const struct {
        const char* codeset;
        std::uint8_t typed;
        std::uint8_t cp437_byte;
    } cases[] = {
        {"ISO-8859-1", 0xE4, 0x84},  // ä
        {"ISO-8859-1", 0xC4, 0x8E},  // Ä
        {"ISO-8859-1", 0xDF, 0xE1},  // ß
        {"ISO-8859-1", 0xA7, 0x15},  // §, as in UTF-8
        {"ISO-8859-1", 0xA4, '?'},   // ¤: not in code page 437
        {"ISO-8859-1", 0x90, '?'},   // a C1 control
        {"ISO-8859-15", 0xA4, '?'},  // €
        {"KOI8-R", 0xA0, 0xCD},      // ═
        {"KOI8-R", 0xC1, '?'},       // а, Cyrillic
    };
    for (const auto& c : cases) {
        EXPECT_EQ(charset_of_codeset(c.codeset).from_terminal(c.typed), c.cp437_byte)
            << c.codeset << ", byte " << int{c.typed};
    }
}

TEST(Charset, EveryGlyphWrittenInTheSetReadsBackAsItself) {
    for (const char* codeset : eight_bit_sets) {
        const console::Charset charset = charset_of_codeset(codeset);
        for (int byte = 0x80; byte < 256; ++byte) {
            const auto written = static_cast<std::uint8_t>(charset.to_terminal(static_cast<std::uint8_t>(byte))[0]);
            if (written >= 0x80) {
                EXPECT_EQ(charset.from_terminal(written), byte) << codeset << ", byte " << byte;
            }
        }
    }
}

}  // namespace
