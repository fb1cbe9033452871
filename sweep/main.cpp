// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Entry point of one sound-effect program; the build gives its name
// (SWEEP_PROGRAM_NAME, "sweep1", "sweep2" or "sweep3"), which picks its constants.
#include "console/console.h"
#include "console/speaker.h"
#include "sweep/play_sweep.h"
#include "sweep/sweep_programs.h"

namespace {

static_assert(find_sweep_program(SWEEP_PROGRAM_NAME) != nullptr, "sweep/sweep_programs.h has no program of this name");
constexpr SweepProgram program = *find_sweep_program(SWEEP_PROGRAM_NAME);

// The program-wide variables, loaded with the program's starting values.
SweepVariables variables = program.initial_variables;

}  // namespace

int main() {
    console::start_console();
    play_sweep(program.loop, variables, console::tone_on, console::delay_ms, console::tone_off);
    console::exit_program(0);
}
