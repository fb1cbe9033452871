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
// 16-bit wrap-around.
struct SweepTones {
    std::uint16_t rising_tone;
    std::uint16_t falling_tone;
    // Two's complement: -50 is held as 65486, which gives the same sums.
    std::uint16_t step_adjust;
};

// Plays the sweep from the current tones through the speaker operations given
// (console::tone_on, console::delay_ms and console::tone_off in the programs),
// leaves the tones at their values after the loop and the speaker silent.
template <typename ToneOn, typename DelayMs, typename ToneOff>
void play_sweep(const SweepLoop& loop, SweepTones& tones, ToneOn&& tone_on, DelayMs&& delay_ms, ToneOff&& tone_off) {
    for (std::uint16_t iteration = 1; iteration <= loop.iteration_count; ++iteration) {
        tone_on(tones.rising_tone);
        delay_ms(loop.tone_time_ms);
        tone_on(tones.falling_tone);
        delay_ms(loop.tone_time_ms);
        tones.rising_tone = static_cast<std::uint16_t>(tones.rising_tone + loop.base_step + tones.step_adjust);
        tones.falling_tone = static_cast<std::uint16_t>(tones.falling_tone - loop.base_step - tones.step_adjust);
        tones.step_adjust = static_cast<std::uint16_t>(tones.step_adjust + loop.step_change);
    }
    tone_off();
}
