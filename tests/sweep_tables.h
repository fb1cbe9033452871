// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// What each sound-effect program must play: the tones of each iteration in
// order, the delay after each tone and the tones' values after the loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ExpectedSweep {
    std::string program;
    std::vector<std::uint16_t> rising_tones_played;
    std::vector<std::uint16_t> falling_tones_played;
    std::uint16_t tone_time_ms;
    std::uint16_t final_rising_tone;
    std::uint16_t final_falling_tone;
    std::int16_t final_step_adjust;
    std::size_t call_count;
    unsigned nominal_length_ms;
};

// clang-format off
inline const std::vector<ExpectedSweep> expected_sweeps = {
    {"sweep1",
     {3500, 3700, 3900, 4100, 4300, 4500, 4700, 4900},
     {2500, 2300, 2100, 1900, 1700, 1500, 1300, 1100},
     1, 5100, 900, 0, 33, 16},
    {"sweep2",
     {3500, 3600, 3700, 3800, 3900, 4000, 4100, 4200, 4300, 4400},
     {4500, 4400, 4300, 4200, 4100, 4000, 3900, 3800, 3700, 3600},
     2, 4500, 3500, 0, 41, 40},
    {"sweep3",
     {5500, 5800, 6050, 6250, 6400, 6500},
     {2500, 2200, 1950, 1750, 1600, 1500},
     1, 6550, 1450, -300, 25, 12},
};
// clang-format on

// The tones in the order played: each iteration's rising tone, then its falling tone.
inline std::vector<std::uint16_t> tones_in_order(const ExpectedSweep& sweep) {
    std::vector<std::uint16_t> tones;
    for (std::size_t i = 0; i < sweep.rising_tones_played.size(); ++i) {
        tones.push_back(sweep.rising_tones_played[i]);
        tones.push_back(sweep.falling_tones_played[i]);
    }
    return tones;
}
