// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The sweep loop's calls and final values for each program and for wrap-around.
#include "sweep/play_sweep.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "sweep/sweep_programs.h"
#include "tests/sweep_tables.h"

namespace {

struct Call {
    enum class Kind { tone_on, delay_ms, tone_off };
    Kind kind;
    std::uint16_t value = 0;

    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Call& call) {
    switch (call.kind) {
        case Call::Kind::tone_on:
            return out << "tone_on " << call.value;
        case Call::Kind::delay_ms:
            return out << "delay_ms " << call.value;
        case Call::Kind::tone_off:
            return out << "tone_off";
    }
    return out;
}

std::vector<Call> record_sweep(const SweepLoop& loop, SweepVariables& variables) {
    std::vector<Call> calls;
    play_sweep(
        loop, variables,
        [&](std::uint16_t frequency_hz) {
            calls.push_back({Call::Kind::tone_on, frequency_hz});
        },
        [&](std::uint16_t ms) {
            calls.push_back({Call::Kind::delay_ms, ms});
        },
        [&] { calls.push_back({Call::Kind::tone_off}); });
    return calls;
}

// Each tone followed by its delay, then one tone_off.
std::vector<Call> calls_expected(const ExpectedSweep& sweep) {
    std::vector<Call> calls;
    for (std::uint16_t tone : tones_in_order(sweep)) {
        calls.push_back({Call::Kind::tone_on, tone});
        calls.push_back({Call::Kind::delay_ms, sweep.tone_time_ms});
    }
    calls.push_back({Call::Kind::tone_off});
    return calls;
}

// Not a program: every variable wraps past 16 bits, which the programs' constants never make happen.
constexpr SweepProgram wrapping_sweep{
    .loop = {.iteration_count = 2, .tone_time_ms = 1, .base_step = 1000, .step_change = 32767},
    .initial_variables = {.rising_tone = 65000, .falling_tone = 500, .step_adjust = 0},
};

TEST(PlaySweep, MakesEachProgramsCallsInOrderAndLeavesTheFinalValues) {
    const struct {
        SweepProgram program;
        ExpectedSweep expected;
    } cases[] = {
        {sweep1, expected_sweeps[0]},
        {sweep2, expected_sweeps[1]},
        {sweep3, expected_sweeps[2]},
        {wrapping_sweep, {"16-bit wrap-around", {65000, 464}, {500, 65036}, 1, 34231, 31269, -2, 9, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.program);
        SweepVariables variables = c.program.initial_variables;
        const std::vector<Call> calls = record_sweep(c.program.loop, variables);
        EXPECT_EQ(calls.size(), c.expected.call_count);
        EXPECT_EQ(calls, calls_expected(c.expected));
        EXPECT_EQ(variables.rising_tone, c.expected.final_rising_tone);
        EXPECT_EQ(variables.falling_tone, c.expected.final_falling_tone);
        EXPECT_EQ(static_cast<std::int16_t>(variables.step_adjust), c.expected.final_step_adjust);
    }
}

}  // namespace
