// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The console service on the fake platform: when keys are judged on the
// clock, and how a break and an exit end the program.
#include "console/console.h"
#include "console/edges/terminal.h"
#include "console/speaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/pc_keys.h"
#include "tests/services_fixture.h"

namespace {

using namespace std::chrono_literals;

using Console = Services;
using Kind = fake::Event::Kind;

// The kinds of the events from `first` on.
std::vector<Kind> kinds_from(std::size_t first) {
    std::vector<Kind> kinds;
    for (std::size_t i = first; i < fake::events().size(); ++i) {
        kinds.push_back(fake::events()[i].kind);
    }
    return kinds;
}

// Each line of the script is one arrival; each expected key comes from one
// read_key, at the time on the clock it must return.
TEST_F(Console, ALoneEscIsJudgedAtItsTimeoutNotBeforeNorAfter) {
    const struct {
        std::chrono::milliseconds time;
        const char* bytes;
    } typed[] = {
        {100ms, "\x1b"},                  // alone: Esc at 130
        {200ms, "\x1b"},  {229ms, "[A"},  // the rest within the timeout: cursor up
        {300ms, "\x1b"},  {331ms, "x"},   // the rest too late: Esc, then x
        {400ms, "\x1b["}, {429ms, "A"},   // each wait starts anew: cursor up
        {500ms, "\x1b"},  {530ms, "[A"},  // the rest as the timeout ends: still in time, cursor up
    };
    const struct {
        std::uint8_t key;
        std::chrono::milliseconds time;
    } expected[] = {
        {27, 130ms}, {0, 229ms},  {72, 229ms}, {27, 330ms}, {'x', 331ms},
        {0, 429ms},  {72, 429ms}, {0, 530ms},  {72, 530ms},
    };
    for (const auto& arrival : typed) {
        fake::type_at(at(arrival.time), arrival.bytes);
    }
    console::start_console();
    for (const auto& key : expected) {
        EXPECT_EQ(console::read_key(), key.key) << "key expected at " << key.time.count() << " ms";
        EXPECT_EQ(elapsed(), key.time) << "key " << int{key.key};
    }
}

TEST_F(Console, ABreakWhileWaitingForAKeyEndsTheProgramAtOnce) {
    fake::break_at(at(50ms));
    console::start_console();
    const std::size_t first = fake::events().size();
    EXPECT_EQ(run([] { console::read_key(); }), 255);
    EXPECT_EQ(elapsed(), 50ms);
    EXPECT_EQ(fake::written(), "^C\r\n");
    EXPECT_EQ(kinds_from(first),
              (std::vector<Kind>{Kind::discard_input, Kind::write, Kind::restore, Kind::process_end}));
}

TEST_F(Console, ExitRestoresTheTerminalAndEndsWithItsCode) {
    console::start_console();
    console::write_text(console::counted_string("ok"));
    const std::size_t first = fake::events().size();
    EXPECT_EQ(run([] { console::exit_program(3); }), 3);
    EXPECT_EQ(fake::written(), "ok");
    EXPECT_EQ(kinds_from(first), (std::vector<Kind>{Kind::restore, Kind::process_end}));
}

// The quiz's screen modes, from its first clear to its end: entered with the
// clear (whose black is the only one written), given back while the program
// is stopped and entered again with the black after, given back at the end.
TEST_F(Console, TheScreenModesAreTheProgramsFromTheClearToTheEndButWhileStopped) {
    const std::string modes_on = "\x1b[?1036s\x1b[?1036h";
    const std::string black = "\x1b[40;48;5;16;25m";
    // The terminal's default attributes, not only its background, from the cursor to the screen's end: the
    // shell's text comes after.
    const std::string modes_off = "\x1b[0m\x1b[J\x1b[?1036r";
    fake::stop_at(at(50ms));
    fake::type_at(at(80ms), "1");
    console::start_console();
    console::clear_screen();
    EXPECT_EQ(console::read_key(), '1');
    EXPECT_EQ(run([] { console::exit_program(0); }), 0);
    const struct {
        Kind kind;
        std::string bytes;
    } expected[] = {
        {Kind::write, modes_on + "\x1b[0m" + black + "\x1b[H\x1b[2J"},
        {Kind::write, modes_off},
        {Kind::stop, ""},
        {Kind::write, modes_on + black + "\x1b[J"},  // black from the cursor down, over the shell's lines
        {Kind::write, modes_off},
        {Kind::restore, ""},
        {Kind::process_end, ""},
    };
    ASSERT_EQ(fake::events().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(fake::events()[i].kind, expected[i].kind) << "event " << i;
        EXPECT_EQ(fake::events()[i].bytes, expected[i].bytes) << "event " << i;
    }
}

// Each key a PC gives as two codes, typed at a terminal: its two codes, one read_key each.
TEST_F(Console, TwoCodeKeysFromATerminalGiveThePcsCodes) {
    for (const PcKey& key : pc_keys()) {
        fake::reset();
        fake::type_at(fake::now(), key.bytes);
        console::start_console();
        EXPECT_EQ(console::read_key(), key.first_code) << key.name;
        EXPECT_EQ(console::read_key(), key.second_code) << key.name;
    }
}

// The keys a console hands over ready, with no bytes to decode.
using console::Key;
Key character(char typed) { return Key{static_cast<std::uint8_t>(typed), 0}; }
Key extended(std::uint8_t scan_code) { return Key{0, scan_code}; }

TEST_F(Console, ReadyKeysGiveTheirCodesTwoForAnExtendedKeyAndForCtrl2) {
    fake::press_at(at(10ms), {character('1'), extended(72), character('a'), Key{0, 0}, extended(120)});
    console::start_console();
    for (const int code : {int{'1'}, 0, 72, int{'a'}, 0, 3, 0, 120}) {
        EXPECT_EQ(console::read_key(), code);
    }
    EXPECT_EQ(elapsed(), 10ms) << "ready keys wait for nothing, not even a lone Esc's timeout";
}

// More keys typed ahead than one read holds (64): each comes, in order.
TEST_F(Console, ReadyKeysTypedAheadComeInOrderPastOneReadsCapacity) {
    std::vector<Key> typed;
    for (std::size_t i = 0; i < 200; ++i) {
        typed.push_back(character(static_cast<char>('a' + i % 26)));
    }
    fake::press_at(at(10ms), typed);
    console::start_console();
    for (const Key& key : typed) {
        ASSERT_EQ(console::read_key(), key.character);
    }
}

// A read that makes more keys than it holds (a console's key record with a
// repeat count) keeps the first ones and drops the rest, past nothing else.
TEST(TypedInput, KeysPastItsCapacityAreDropped) {
    console::TypedInput typed;
    for (std::size_t i = 0; i < console::TypedInput::key_capacity + 3; ++i) {
        typed.push_key(character(i < console::TypedInput::key_capacity ? 'a' : 'b'));
    }
    EXPECT_EQ(typed.key_count, console::TypedInput::key_capacity);
    EXPECT_EQ(typed.keys.back(), character('a'));
}

TEST_F(Console, ReadLineTakesReadyKeysUpToEnter) {
    fake::press_at(at(10ms), {character('a'), character('b'), character('\b'), character('c')});
    fake::press_at(at(20ms), {character('\x1b'), character('d'), character('\r'), character('x')});
    console::start_console();
    console::read_line();
    EXPECT_EQ(fake::written(), "ab\b \bc\b \b\b \bd\r\n");
    EXPECT_EQ(console::read_key(), 'x') << "the key after Enter is the next read's";
}

// A stop that comes with a key: the stop first, and the key once the program goes on.
TEST_F(Console, AStopAtTheMomentAKeyArrivesComesFirst) {
    fake::stop_at(at(50ms));
    fake::type_at(at(50ms), "1");
    console::start_console();
    EXPECT_EQ(console::read_key(), '1');
    EXPECT_EQ(std::count_if(fake::events().begin(), fake::events().end(),
                            [](const fake::Event& event) { return event.kind == Kind::stop; }),
              1);
}

// A key typed while the program waited on the speaker is there at once after the wait.
TEST_F(Console, AKeyTypedDuringADelayIsReadAtItsEnd) {
    fake::type_at(at(10ms), "1");
    console::start_console();
    console::delay_ms(50);
    EXPECT_EQ(console::read_key(), '1');
    EXPECT_EQ(elapsed(), 50ms);
}

// A break between two arrivals of keys ends the program before the second.
TEST_F(Console, ABreakBetweenReadyKeysEndsTheProgram) {
    fake::press_at(at(10ms), {character('1')});
    fake::break_at(at(20ms));
    fake::press_at(at(30ms), {character('2')});
    console::start_console();
    EXPECT_EQ(console::read_key(), '1');
    EXPECT_EQ(run([] { console::read_key(); }), 255);
    EXPECT_EQ(elapsed(), 20ms);
}

}  // namespace
