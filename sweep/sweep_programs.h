// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The constants of the three sound-effect programs: the loop and the values
// its variables start from. They are all that tells the programs apart.
#pragma once

#include "sweep/play_sweep.h"

struct SweepProgram {
    SweepLoop loop;
    SweepVariables initial_variables;
};

constexpr SweepProgram sweep1{
    .loop = {.iteration_count = 8, .tone_time_ms = 1, .base_step = 200, .step_change = 0},
    .initial_variables = {.rising_tone = 3500, .falling_tone = 2500, .step_adjust = 0},
};

constexpr SweepProgram sweep2{
    .loop = {.iteration_count = 10, .tone_time_ms = 2, .base_step = 100, .step_change = 0},
    .initial_variables = {.rising_tone = 3500, .falling_tone = 4500, .step_adjust = 0},
};

constexpr SweepProgram sweep3{
    .loop = {.iteration_count = 6, .tone_time_ms = 1, .base_step = 300, .step_change = -50},
    .initial_variables = {.rising_tone = 5500, .falling_tone = 2500, .step_adjust = 0},
};
