// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Entry point of one sound-effect program; the build picks its constants
// (SWEEP_PROGRAM is sweep1, sweep2 or sweep3).
#include "console/console.h"
#include "console/speaker.h"
#include "sweep/play_sweep.h"
#include "sweep/sweep_programs.h"

namespace {

constexpr SweepProgram program = SWEEP_PROGRAM;

// The program-wide variables, loaded with the program's starting values.
SweepVariables variables = program.initial_variables;

}  // namespace

int main() {
    console::start_console();
    play_sweep(program.loop, variables, console::tone_on, console::delay_ms, console::tone_off);
    console::exit_program(0);
}
