// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The key decoder with tables of keyboard bytes and the PC keys they give.
#include "console/core/key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace console {

void PrintTo(const Key& key, std::ostream* out) {
    *out << "{character " << int{key.character} << ", scan code " << int{key.scan_code} << "}";
}

}  // namespace console

namespace {

using console::Key;
using console::KeyDecoder;

// Bytes to feed as one read, or nullopt: the reader's timeout, finish_pending().
using Step = std::optional<std::string>;
const Step timeout = std::nullopt;

Key key(char character) { return Key{static_cast<std::uint8_t>(character), 0}; }
Key cp437_key(std::uint8_t character) { return Key{character, 0}; }
Key extended(std::uint8_t scan_code) { return Key{0, scan_code}; }

// Feeds the steps in order, taking the keys out after each one as the console does.
std::vector<Key> decode(const std::vector<Step>& steps, const console::Charset& charset = console::Charset()) {
    KeyDecoder decoder(charset);
    std::vector<Key> keys;
    for (const Step& step : steps) {
        if (step) {
            for (char byte : *step) {
                decoder.feed(static_cast<std::uint8_t>(byte));
            }
        } else {
            decoder.finish_pending();
        }
        while (auto next = decoder.next_key()) {
            keys.push_back(*next);
        }
    }
    return keys;
}

std::vector<Step> byte_by_byte(const std::string& bytes) {
    std::vector<Step> steps;
    for (char byte : bytes) {
        steps.emplace_back(std::string(1, byte));
    }
    return steps;
}

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Key> keys;
};

void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.steps), c.keys) << c.name;
    }
}

TEST(KeyDecoder, AsciiBytesAreTheirOwnKeys) {
    expect_cases({
        {"letters in order", {"aZ1 "}, {key('a'), key('Z'), key('1'), key(' ')}},
        {"DEL is Backspace", {"\x7f"}, {key(8)}},
        {"Ctrl+H stays Backspace", {"\x08"}, {key(8)}},
        {"carriage return", {"\r"}, {key(13)}},
        {"line feed", {"\n"}, {key(10)}},
        {"Ctrl+C is an ordinary key", {"\x03"}, {key(3)}},
        {"tab", {"\t"}, {key(9)}},
        {"NUL", {std::string(1, '\0')}, {key(0)}},
    });
}

TEST(KeyDecoder, Utf8BecomesCodePage437) {
    expect_cases({
        {"a umlaut", {"ä"}, {cp437_key(0x84)}},
        {"o umlaut", {"ö"}, {cp437_key(0x94)}},
        {"u umlaut", {"ü"}, {cp437_key(0x81)}},
        {"e acute", {"é"}, {cp437_key(0x82)}},
        {"capital A umlaut", {"Ä"}, {cp437_key(0x8E)}},
        {"smiley", {"☺"}, {cp437_key(0x01)}},
        {"box drawing", {"─"}, {cp437_key(0xC4)}},
        {"house glyph is byte 0x7F, not Backspace", {"⌂"}, {cp437_key(0x7F)}},
        {"no-break space", {"\u00A0"}, {cp437_key(0xFF)}},
        {"euro sign is missing", {"€"}, {key('?')}},
        {"CJK is missing", {"日本"}, {key('?'), key('?')}},
        {"four-byte character is missing", {"😀"}, {key('?')}},
        {"between ASCII", {"aäb"}, {key('a'), cp437_key(0x84), key('b')}},
        {"two-byte split across reads", {"\xC3", "\xA4"}, {cp437_key(0x84)}},
        {"three-byte split across reads", byte_by_byte("☺"), {cp437_key(0x01)}},
        {"four-byte split across reads", byte_by_byte("😀x"), {key('?'), key('x')}},
    });
}

TEST(KeyDecoder, InvalidUtf8GivesReplacementAndKeepsNextKey) {
    // clang-format off
    expect_cases({
        {"stray continuation", {"\x80" "a"}, {key('?'), key('a')}},
        {"two stray continuations", {"\xBF\xBF" "a"}, {key('?'), key('?'), key('a')}},
        {"overlong two-byte NUL", {"\xC0\x80" "a"}, {key('?'), key('?'), key('a')}},
        {"overlong two-byte", {"\xC1\xBF"}, {key('?'), key('?')}},
        {"overlong three-byte", {"\xE0\x80\x80" "a"}, {key('?'), key('?'), key('?'), key('a')}},
        {"overlong four-byte", {"\xF0\x80\x80\x80"}, {key('?'), key('?'), key('?'), key('?')}},
        {"surrogate", {"\xED\xA0\x80" "a"}, {key('?'), key('?'), key('?'), key('a')}},
        {"above U+10FFFF", {"\xF4\x90\x80\x80" "a"}, {key('?'), key('?'), key('?'), key('?'), key('a')}},
        {"lead byte beyond F4", {"\xF5" "a"}, {key('?'), key('a')}},
        {"byte FF", {"\xFF" "a"}, {key('?'), key('a')}},
        {"cut off by ASCII", {"\xC3" "a"}, {key('?'), key('a')}},
        {"three-byte cut off by ASCII", {"\xE2\x98" "a"}, {key('?'), key('a')}},
        {"cut off by a new character", {"\xC3" "ä"}, {key('?'), cp437_key(0x84)}},
        {"cut off by DEL", {"\xC3\x7F"}, {key('?'), key(8)}},
        {"cut off by an escape sequence", {"\xC3\033[A"}, {key('?'), extended(72)}},
        {"cut off at a timeout", {"\xC3", timeout}, {key('?')}},
        {"three-byte cut off at a timeout", {"\xE2\x98", timeout, "a"}, {key('?'), key('a')}},
    });
    // clang-format on
}

TEST(KeyDecoder, EscapeSequencesGiveScanCodes) {
    // clang-format off
    const struct {
        const char* bytes;
        std::uint8_t scan_code;
    } sequences[] = {
        // CSI cursor keys, plain and with modifiers.
        {"\033[A", 72}, {"\033[B", 80}, {"\033[C", 77}, {"\033[D", 75}, {"\033[H", 71}, {"\033[F", 79},
        {"\033[1;5C", 77}, {"\033[1;2A", 72}, {"\033[1;3D", 75}, {"\033[1;6B", 80}, {"\033[1;5H", 71},
        {"\033[1;2F", 79},
        // Shift+Tab.
        {"\033[Z", 15},
        // SS3 cursor and function keys, plain and with an old-style modifier.
        {"\033OA", 72}, {"\033OB", 80}, {"\033OC", 77}, {"\033OD", 75}, {"\033OH", 71}, {"\033OF", 79},
        {"\033OP", 59}, {"\033OQ", 60}, {"\033OR", 61}, {"\033OS", 62}, {"\033O2P", 59}, {"\033O5A", 72},
        // xterm's F1-F4 with a modifier.
        {"\033[1;2P", 59}, {"\033[1;5Q", 60}, {"\033[1;2R", 61}, {"\033[1;3S", 62},
        // VT220 editing keys and function keys.
        {"\033[1~", 71}, {"\033[2~", 82}, {"\033[3~", 83}, {"\033[4~", 79}, {"\033[5~", 73}, {"\033[6~", 81},
        {"\033[7~", 71}, {"\033[8~", 79}, {"\033[11~", 59}, {"\033[12~", 60}, {"\033[13~", 61},
        {"\033[14~", 62}, {"\033[15~", 63}, {"\033[17~", 64}, {"\033[18~", 65}, {"\033[19~", 66},
        {"\033[20~", 67}, {"\033[21~", 68}, {"\033[23~", 133}, {"\033[24~", 134},
        // The same with modifiers.
        {"\033[15;2~", 63}, {"\033[3;5~", 83}, {"\033[24;5~", 134}, {"\033[5;3~", 73}, {"\033[2;2~", 82},
        // rxvt's modifier finals and shifted or controlled cursor keys.
        {"\033[2^", 82}, {"\033[3$", 83}, {"\033[6@", 81}, {"\033[11^", 59}, {"\033[a", 72},
        {"\033[b", 80}, {"\033[c", 77}, {"\033[d", 75}, {"\033Oa", 72}, {"\033Od", 75},
        // Linux console F1-F5.
        {"\033[[A", 59}, {"\033[[B", 60}, {"\033[[C", 61}, {"\033[[D", 62}, {"\033[[E", 63},
    };
    // clang-format on
    for (const auto& sequence : sequences) {
        const std::string bytes = std::string(sequence.bytes) + "x";
        const std::vector<Key> expected = {extended(sequence.scan_code), key('x')};
        EXPECT_EQ(decode({bytes}), expected) << "in one read: " << &sequence.bytes[1];
        EXPECT_EQ(decode(byte_by_byte(bytes)), expected) << "byte by byte: " << &sequence.bytes[1];
    }
}

TEST(KeyDecoder, EscWithALetterIsAlt) {
    const struct {
        char letter;
        std::uint8_t scan_code;
    } letters[] = {
        {'q', 16}, {'w', 17}, {'e', 18}, {'r', 19}, {'t', 20}, {'y', 21}, {'u', 22}, {'i', 23},
        {'o', 24}, {'p', 25}, {'a', 30}, {'s', 31}, {'d', 32}, {'f', 33}, {'g', 34}, {'h', 35},
        {'j', 36}, {'k', 37}, {'l', 38}, {'z', 44}, {'x', 45}, {'c', 46}, {'v', 47}, {'b', 48},
        {'n', 49}, {'m', 50}, {'A', 30}, {'Q', 16}, {'P', 25}, {'L', 38}, {'Z', 44}, {'M', 50},
    };
    for (const auto& letter : letters) {
        const std::string bytes = {'\033', letter.letter, '1'};
        EXPECT_EQ(decode({bytes}), (std::vector<Key>{extended(letter.scan_code), key('1')})) << letter.letter;
    }
}

TEST(KeyDecoder, EscIsToldFromASequenceStart) {
    expect_cases({
        {"lone Esc waits", {"\033"}, {}},
        {"lone Esc at a timeout", {"\033", timeout}, {key(27)}},
        {"Esc Esc: the first is a key at once", {"\033\033"}, {key(27)}},
        {"Esc Esc at a timeout", {"\033\033", timeout}, {key(27), key(27)}},
        {"Esc then a sequence", {"\033\033[A"}, {key(27), extended(72)}},
        {"Esc then a comma", {"\033,"}, {key(27), key(',')}},
        {"Esc then a space", {"\033 "}, {key(27), key(' ')}},
        {"Esc then Enter", {"\033\r"}, {key(27), key(13)}},
        {"Esc then DEL", {"\033\x7F"}, {key(27), key(8)}},
        {"Esc then UTF-8", {"\033ä"}, {key(27), cp437_key(0x84)}},
        // clang-format off
        {"Esc then invalid UTF-8", {"\033\x80" "a"}, {key(27), key('?'), key('a')}},
        // clang-format on
        {"timeout between Esc and [", {"\033", timeout, "[A"}, {key(27), key('['), key('A')}},
        {"Esc O alone is Alt+O", {"\033O", timeout}, {extended(24)}},
        {"CSI cut off at a timeout gives nothing", {"\033[1;5", timeout, "x"}, {key('x')}},
        {"Linux console CSI cut off at a timeout", {"\033[[", timeout, "x"}, {key('x')}},
        {"SS3 with parameters cut off at a timeout", {"\033O5", timeout, "x"}, {key('x')}},
        {"sequence split over three reads", {"\033", "[1;", "5C"}, {extended(77)}},
        {"Alt split across reads", {"\033", "a"}, {extended(30)}},
        {"timeout with nothing pending", {timeout, "a", timeout}, {key('a')}},
    });
}

TEST(KeyDecoder, UnknownAndBrokenSequencesKeepTheKeysAfterThem) {
    const std::string overlong_digits(100, '1');
    std::string overlong_parameters;
    for (int i = 0; i < 1000; ++i) {
        overlong_parameters += "1;";
    }
    const std::size_t bound = KeyDecoder::max_parameter_bytes;
    expect_cases({
        {"unknown tilde number", {"\033[99~x"}, {key('x')}},
        {"unknown final byte", {"\033[1;5Ex"}, {key('x')}},
        {"private marker", {"\033[?1;2cx"}, {key('x')}},
        {"intermediate byte", {"\033[1 Ax"}, {key('x')}},
        {"key number out of range", {"\033[99999999999~x"}, {key('x')}},
        {"focus report", {"\033[Ix"}, {key('x')}},
        {"bracketed paste markers", {"\033[200~hi\033[201~"}, {key('h'), key('i')}},
        {"unknown SS3", {"\033Oxy"}, {key('y')}},
        {"unknown Linux console key", {"\033[[Fx"}, {key('x')}},
        {"unknown sequence split across reads", byte_by_byte("\033[99~x"), {key('x')}},
        {"control byte breaks a CSI", {"\033[1\r"}, {key(13)}},
        {"Ctrl+C breaks a CSI", {"\033[1;\x03"}, {key(3)}},
        {"Esc breaks a CSI", {"\033[\033[A"}, {extended(72)}},
        {"DEL breaks a CSI", {"\033[1\x7F"}, {key(8)}},
        {"UTF-8 breaks a CSI", {"\033[1ä"}, {cp437_key(0x84)}},
        {"control byte breaks SS3", {"\033O\r"}, {key(13)}},
        {"control byte breaks a Linux console CSI", {"\033[[\t"}, {key(9)}},
        {"Esc breaks a CSI, then times out", {"\033[1\033", timeout}, {key(27)}},
        {"parameters at the bound", {"\033[" + std::string(bound - 2, '0') + "15~x"}, {extended(63), key('x')}},
        {"parameters past the bound", {"\033[" + std::string(bound - 1, '0') + "15~x"}, {key('x')}},
        {"overlong digits dropped up to the final byte", {"\033[" + overlong_digits + "~x"}, {key('x')}},
        {"overlong parameters dropped up to the final byte", {"\033[" + overlong_parameters + "Ax"}, {key('x')}},
        {"overlong parameters broken by a control byte", {"\033[" + overlong_digits + "\r"}, {key(13)}},
    });
}

// Whatever byte arrives in whatever state, the Enter after it still comes through.
TEST(KeyDecoder, NoByteSwallowsTheKeyAfterIt) {
    const std::string prefixes[] = {"", "\033", "\033[", "\033[1;", "\033[[", "\033O", "\xC3", "\xE2\x98", "\xF0"};
    for (const std::string& prefix : prefixes) {
        for (int byte = 0; byte < 256; ++byte) {
            KeyDecoder decoder;
            for (char prefix_byte : prefix) {
                decoder.feed(static_cast<std::uint8_t>(prefix_byte));
            }
            decoder.feed(static_cast<std::uint8_t>(byte));
            decoder.feed('\r');
            std::optional<Key> last;
            while (auto next = decoder.next_key()) {
                last = next;
            }
            EXPECT_EQ(last, key(13)) << "prefix of " << prefix.size() << " bytes, then byte " << byte;
            EXPECT_FALSE(decoder.awaiting_more()) << "prefix of " << prefix.size() << " bytes, then byte " << byte;
        }
    }
}

TEST(KeyDecoder, AwaitingMoreWhileASequenceIsUnderWay) {
    const struct {
        const char* name;
        std::string bytes;
        bool awaiting;
    } cases[] = {
        {"nothing fed", "", false},
        {"a letter", "a", false},
        {"Esc", "\033", true},
        {"Esc Esc", "\033\033", true},
        {"CSI", "\033[", true},
        {"CSI with parameters", "\033[1;5", true},
        {"Linux console CSI", "\033[[", true},
        {"SS3", "\033O", true},
        {"first byte of UTF-8", "\xC3", true},
        {"two of three bytes of UTF-8", "\xE2\x98", true},
        {"a whole sequence", "\033[A", false},
        {"Alt with a letter", "\033a", false},
        {"a whole UTF-8 character", "ä", false},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        for (char byte : c.bytes) {
            decoder.feed(static_cast<std::uint8_t>(byte));
        }
        EXPECT_EQ(decoder.awaiting_more(), c.awaiting) << c.name;
        decoder.finish_pending();
        EXPECT_FALSE(decoder.awaiting_more()) << c.name << ", after the timeout";
    }
}

// Keys wait in a ring: taken in reads of 100 bytes they come in order as it
// wraps; fed without taking, the first key_capacity are kept.
TEST(KeyDecoder, KeysWaitInOrderUpToTheQueuesCapacity) {
    std::string typed;
    for (std::size_t i = 0; i < 3 * KeyDecoder::key_capacity; ++i) {
        typed += static_cast<char>('a' + i % 26);
    }
    std::vector<Step> reads;
    for (std::size_t at = 0; at < typed.size(); at += 100) {
        reads.emplace_back(typed.substr(at, 100));
    }
    std::vector<Key> expected;
    for (char letter : typed) {
        expected.push_back(key(letter));
    }
    EXPECT_EQ(decode(reads), expected);

    expected.resize(KeyDecoder::key_capacity);
    EXPECT_EQ(decode({typed}), expected);
}

// In an 8-bit set each byte is a key of its own; escape sequences are as in UTF-8.
TEST(KeyDecoder, EightBitSetBytesAreTheirGlyphs) {
    const console::Charset latin1 = console::Charset::eight_bit([](char32_t character) -> std::optional<std::uint8_t> {
        return character < 0x100 ? std::optional<std::uint8_t>(character) : std::nullopt;
    });
    const struct {
        const char* name;
        std::string bytes;
        std::vector<Key> keys;
    } cases[] = {
        {"a\xE4 is a, then \x84", "a\xE4", {key('a'), cp437_key(0x84)}},
        {"\xC4 is \x8E", "\xC4", {cp437_key(0x8E)}},
        {"\xC3\xB1 is two keys, not UTF-8's n with tilde", "\xC3\xB1", {cp437_key('?'), cp437_key(0xF1)}},
        {"a C1 byte is not understood", "\x90x", {cp437_key('?'), key('x')}},
        {"the cursor keys still give scan codes", "\x1b[A\xF6", {extended(72), cp437_key(0x94)}},
        // clang-format off
        {"Esc and a letter is still Alt", "\x1b" "a", {extended(30)}},
        // clang-format on
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode({c.bytes}, latin1), c.keys) << c.name;
    }
}

}  // namespace
