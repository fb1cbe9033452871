// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The synthesiser's samples collected as the speaker hands them on: for tests.
#pragma once

#include <cstdint>
#include <vector>

#include "console/core/tone_synth.h"

// Appends the synth's next `ms` milliseconds to `samples`.
inline void render_ms(console::ToneSynth& synth, std::uint16_t ms, std::vector<std::int16_t>& samples) {
    std::vector<std::int16_t> rendered(synth.advance_ms(ms));
    synth.render(rendered);
    samples.insert(samples.end(), rendered.begin(), rendered.end());
}
