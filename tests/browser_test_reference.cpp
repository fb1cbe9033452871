// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// What the browser tests compare the page with, from the same sources as the
// programs: the quiz's right and wrong keys, and a sweep's samples at a rate.
//   browser_test_reference right-answers | wrong-answers
//   browser_test_reference sweep-samples sweepN RATE_HZ   (16-bit little-endian on stdout)
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/core/tone_synth.h"
#include "sweep/play_sweep.h"
#include "sweep/sweep_programs.h"
#include "tests/quiz_answers.h"
#include "tests/synth_samples.h"

namespace {

// The samples the speaker hands to the sound device for the program: each
// delay renders its milliseconds of the tone then sounding.
std::vector<std::int16_t> sweep_samples(const SweepProgram& program, unsigned rate_hz) {
    console::ToneSynth synth(rate_hz);
    std::vector<std::int16_t> samples;
    SweepVariables variables = program.initial_variables;
    play_sweep(
        program.loop, variables, [&](std::uint16_t hz) { synth.tone_on(hz); },
        [&](std::uint16_t ms) { render_ms(synth, ms, samples); }, [&] { synth.tone_off(); });
    return samples;
}

int usage() {
    std::fputs("usage: browser_test_reference right-answers | wrong-answers | sweep-samples sweepN RATE_HZ\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc == 2 && (command == "right-answers" || command == "wrong-answers")) {
        std::fputs((command == "right-answers" ? right_answers() : wrong_answers()).c_str(), stdout);
        return 0;
    }
    const SweepProgram* program = argc == 4 ? find_sweep_program(argv[2]) : nullptr;
    if (command != "sweep-samples" || program == nullptr) {
        return usage();
    }
    const unsigned long rate_hz = std::stoul(argv[3]);
    for (const std::int16_t sample : sweep_samples(*program, static_cast<unsigned>(rate_hz))) {
        const auto bits = static_cast<std::uint16_t>(sample);
        std::putchar(bits & 0xFF);
        std::putchar(bits >> 8);
    }
    return 0;
}
