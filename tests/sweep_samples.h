// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The samples a sweep program's speaker makes: for the tests that capture what a program played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/core/tone_synth.h"
#include "console/edges/audio_device.h"
#include "sweep/play_sweep.h"
#include "sweep/sweep_programs.h"
#include "tests/synth_samples.h"

// The core's synthesiser fed as the program feeds it.
inline std::vector<std::int16_t> sweep_samples(const std::string& program) {
    const SweepProgram& chosen = *find_sweep_program(program);
    SweepVariables variables = chosen.initial_variables;
    console::ToneSynth synth(console::preferred_sample_rate_hz);
    std::vector<std::int16_t> samples;
    play_sweep(
        chosen.loop, variables, [&](std::uint16_t hz) { synth.tone_on(hz); },
        [&](std::uint16_t ms) { render_ms(synth, ms, samples); }, [&] { synth.tone_off(); });
    return samples;
}
