// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The constants of the three sound-effect programs: the loop and the values
// its variables start from. They are all that tells the programs apart.
#pragma once

#include <string_view>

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

// The one table from a program's name, as sweep/CMakeLists.txt builds it, to its constants:
// each program, the tests and the bench look their sweep up here.
struct NamedSweepProgram {
    std::string_view name;
    SweepProgram program;
};

constexpr NamedSweepProgram sweep_programs[] = {{"sweep1", sweep1}, {"sweep2", sweep2}, {"sweep3", sweep3}};

// The constants of the program of that name; nothing when there is none.
constexpr const SweepProgram* find_sweep_program(std::string_view name) {
    for (const NamedSweepProgram& named : sweep_programs) {
        if (named.name == name) {
            return &named.program;
        }
    }
    return nullptr;
}
