// The synthesiser's samples collected as the speaker hands them on: for tests.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "console/core/tone_synth.h"

// Appends the synth's next `ms` milliseconds to `samples`.
inline void render_ms(console::ToneSynth& synth, std::uint16_t ms, std::vector<std::int16_t>& samples) {
    const std::size_t start = samples.size();
    samples.resize(start + synth.advance_ms(ms));
    synth.render(std::span(samples).subspan(start));
}
