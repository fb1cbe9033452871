// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Zero crossings and the frequency they give.
#include "harness/tone_measure.h"

std::vector<double> zero_crossings(std::span<const std::int16_t> samples) {
    std::vector<double> crossings;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double before = samples[i - 1];
        const double after = samples[i];
        if ((before < 0) != (after < 0)) {
            crossings.push_back(static_cast<double>(i - 1) + before / (before - after));
        }
    }
    return crossings;
}

double measured_frequency_hz(std::span<const std::int16_t> samples, unsigned sample_rate_hz) {
    const std::vector<double> crossings = zero_crossings(samples);
    if (crossings.size() < 2) {
        return 0.0;
    }
    const double half_cycles = static_cast<double>(crossings.size() - 1);
    return half_cycles / (2.0 * (crossings.back() - crossings.front())) * sample_rate_hz;
}
