// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The sweep loop that the three programs share: two tones alternate, and after
// each pair one moves up in pitch and the other down.
#pragma once

#include <cstdint>

// One program's loop, fixed at build time.
struct SweepLoop {
    std::uint16_t iteration_count;
    std::uint16_t tone_time_ms;
    std::uint16_t base_step;
    std::int16_t step_change;
};

// The program-wide variables the loop plays and updates in place, each with
// 16-bit wrap-around: the two tones, and the adjustment of their step, which
// changes too.
struct SweepVariables {
    std::uint16_t rising_tone;
    std::uint16_t falling_tone;
    // Two's complement: -50 is held as 65486, which gives the same sums.
    std::uint16_t step_adjust;
};

// Plays the sweep from the variables' current values through the speaker
// operations given (console::tone_on, console::delay_ms and console::tone_off
// in the programs), leaves the variables at their values after the loop and
// the speaker silent.
template <typename ToneOn, typename DelayMs, typename ToneOff>
void play_sweep(const SweepLoop& loop, SweepVariables& variables, ToneOn&& tone_on, DelayMs&& delay_ms,
                ToneOff&& tone_off) {
    for (std::uint16_t iteration = 1; iteration <= loop.iteration_count; ++iteration) {
        tone_on(variables.rising_tone);
        delay_ms(loop.tone_time_ms);
        tone_on(variables.falling_tone);
        delay_ms(loop.tone_time_ms);
        variables.rising_tone =
            static_cast<std::uint16_t>(variables.rising_tone + loop.base_step + variables.step_adjust);
        variables.falling_tone =
            static_cast<std::uint16_t>(variables.falling_tone - loop.base_step - variables.step_adjust);
        variables.step_adjust = static_cast<std::uint16_t>(variables.step_adjust + loop.step_change);
    }
    tone_off();
}
