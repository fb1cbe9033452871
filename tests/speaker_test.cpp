// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The speaker service on the fake platform: delays keep one deadline on the
// clock, the sound plays out before the program ends, and a break waits for
// the end of a sweep.
#include "console/speaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/core/tone_synth.h"
#include "console/edges/audio_device.h"
#include "sweep/play_sweep.h"
#include "sweep/sweep_programs.h"
#include "tests/services_fixture.h"
#include "tests/sweep_tables.h"
#include "tests/synth_samples.h"

namespace {

using namespace std::chrono_literals;

using Kind = fake::Event::Kind;
constexpr unsigned samples_per_ms = console::preferred_sample_rate_hz / 1000;

using Speaker = Services;

void play(const SweepProgram& program) {
    SweepVariables variables = program.initial_variables;
    play_sweep(program.loop, variables, console::tone_on, console::delay_ms, console::tone_off);
}

// Where the last event of a kind is in the record; -1 when there is none.
long last_index_of(Kind kind, std::size_t before) {
    const auto& events = fake::events();
    for (std::size_t i = std::min(before, events.size()); i-- > 0;) {
        if (events[i].kind == kind) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// Each sweep in turn on the same speaker, as a program calling them would:
// with the device's writes taking time and each wait waking late, every
// sweep still ends its last wait at the sum of its delays (plus one late
// wake-up), and the sound it makes lasts as long.
TEST_F(Speaker, ASweepEndsAtTheSumOfItsDelaysWhateverItsStepsCost) {
    const struct {
        std::chrono::nanoseconds audio_write_cost;
        std::chrono::nanoseconds wake_up_latency;
    } costs[] = {{0ns, 0ns}, {400us, 100us}, {900us, 50us}};
    for (const auto& cost : costs) {
        fake::set_up({.audio_write_cost = cost.audio_write_cost, .wake_up_latency = cost.wake_up_latency});
        for (const ExpectedSweep& expected : expected_sweeps) {
            SCOPED_TRACE(expected.program + ", write cost " + std::to_string(cost.audio_write_cost.count()) +
                         " ns, latency " + std::to_string(cost.wake_up_latency.count()) + " ns");
            const auto sweep_start = fake::now();
            const std::size_t samples_before = fake::samples().size();
            play(*find_sweep_program(expected.program));
            EXPECT_EQ(fake::now() - sweep_start,
                      std::chrono::milliseconds(expected.nominal_length_ms) + cost.wake_up_latency);
            EXPECT_EQ(fake::samples().size() - samples_before, expected.nominal_length_ms * samples_per_ms);
        }
    }
}

TEST_F(Speaker, WithoutASoundDeviceASweepKeepsItsTime) {
    fake::set_up({.audio_rate_hz = std::nullopt, .wake_up_latency = 100us});
    play(sweep2);
    EXPECT_EQ(elapsed(), std::chrono::milliseconds(expected_sweeps[1].nominal_length_ms) + 100us);
    EXPECT_TRUE(fake::samples().empty());
}

// A device whose write takes a delay's whole time: nothing is left to wait for, so no late wake-up either.
TEST_F(Speaker, ADelayItsWriteHasFilledWaitsNoLonger) {
    fake::set_up({.audio_write_cost = 1ms, .wake_up_latency = 100us});
    console::tone_on(440);
    console::delay_ms(1);
    EXPECT_EQ(elapsed(), 1ms);
}

// The platform made afresh, as for the next case in the same process: the device is opened anew
// and closed at the end.
TEST_F(Speaker, AFreshPlatformOpensTheDeviceAnew) {
    console::tone_on(440);
    console::delay_ms(1);
    fake::reset();
    console::start_console();
    EXPECT_EQ(run([] {
                  console::tone_on(440);
                  console::delay_ms(1);
                  console::exit_program(0);
              }),
              0);
    EXPECT_GE(last_index_of(Kind::audio_close, fake::events().size()), 0);
}

// A minute's delay is made in blocks, not at once; every sample still comes.
TEST_F(Speaker, ALongDelayHandsOnAllItsSamplesInBlocks) {
    console::tone_on(440);
    console::delay_ms(60000);
    EXPECT_EQ(elapsed(), 60s);
    EXPECT_EQ(fake::samples().size(), 60000u * samples_per_ms);
    for (const fake::Event& event : fake::events()) {
        if (event.kind == Kind::samples) {
            EXPECT_LE(event.count, 1024u);
        }
    }
}

TEST_F(Speaker, ToneOffReturnsOnceTheSoundHasPlayedOut) {
    console::tone_on(440);
    console::delay_ms(5);
    console::tone_off();
    const auto& events = fake::events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, Kind::drain);
    EXPECT_LT(last_index_of(Kind::samples, events.size()), static_cast<long>(events.size()) - 1);
}

TEST_F(Speaker, AProgramEndingWhileATonePlaysLetsItPlayOut) {
    console::start_console();
    EXPECT_EQ(run([] {
                  console::tone_on(440);
                  console::delay_ms(5);
                  console::exit_program(0);
              }),
              0);
    const std::size_t end = static_cast<std::size_t>(last_index_of(Kind::process_end, fake::events().size()));
    EXPECT_LT(last_index_of(Kind::samples, end), last_index_of(Kind::drain, end));
    EXPECT_LT(last_index_of(Kind::drain, end), last_index_of(Kind::audio_close, end));
}

// 18 Hz is below what the PC's timer makes: no tone, so the device stays closed and a
// delay after it plays nothing, as when the speaker is off.
TEST_F(Speaker, ARequestBelow19HzOpensNoDeviceAndSoundsNothing) {
    console::tone_on(18);
    console::delay_ms(10);
    EXPECT_EQ(elapsed(), 10ms);
    EXPECT_TRUE(fake::samples().empty());
}

// After tone_off the speaker is silent: a delay then plays what the synthesiser makes of silence after the
// tone, not the tone that was on.
TEST_F(Speaker, ADelayAfterToneOffIsSilent) {
    console::tone_on(440);
    console::delay_ms(10);
    console::tone_off();
    console::delay_ms(10);
    console::ToneSynth synth(console::preferred_sample_rate_hz);
    std::vector<std::int16_t> expected;
    synth.tone_on(440);
    render_ms(synth, 10, expected);
    synth.tone_off();
    render_ms(synth, 10, expected);
    EXPECT_EQ(fake::samples(), expected);
}

// A delay of 0 ms waits for nothing and starts nothing: a delay after a pause still lasts its whole length.
TEST_F(Speaker, ADelayOf0LeavesTheNextDelayWhole) {
    fake::type_at(at(500ms), "x");
    console::start_console();
    console::delay_ms(0);
    EXPECT_EQ(elapsed(), 0ms);
    EXPECT_EQ(console::read_key(), 'x');
    console::delay_ms(100);
    EXPECT_EQ(elapsed(), 600ms);
}

// As the sweep programs run: the break comes 5 ms into sweep2's 40 ms.
TEST_F(Speaker, ABreakDuringASweepIsActedOnAtItsEnd) {
    fake::break_at(at(5ms));
    EXPECT_EQ(run([] {
                  console::start_console();
                  play(sweep2);
                  console::exit_program(0);
              }),
              255);
    EXPECT_EQ(fake::samples().size(), expected_sweeps[1].nominal_length_ms * samples_per_ms);
    EXPECT_EQ(fake::written(), "^C\r\n");
    const auto& events = fake::events();
    const auto of_kind = [](Kind kind) { return [kind](const fake::Event& event) { return event.kind == kind; }; };
    const auto break_shown = std::find_if(events.begin(), events.end(), of_kind(Kind::write));
    ASSERT_NE(break_shown, events.end());
    EXPECT_EQ(break_shown->time, at(std::chrono::milliseconds(expected_sweeps[1].nominal_length_ms)));
    EXPECT_LT(std::find_if(events.begin(), events.end(), of_kind(Kind::drain)), break_shown)
        << "the sweep plays out before the break is shown";
}

}  // namespace
