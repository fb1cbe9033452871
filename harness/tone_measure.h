// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Measuring a square wave from its samples, as an oscilloscope would: by its
// zero crossings.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Where the wave crosses zero, in samples from the start, interpolated between
// the two samples around each crossing.
std::vector<double> zero_crossings(std::span<const std::int16_t> samples);

// The frequency of the wave, from the first to the last crossing (two a
// cycle); 0 when there are fewer than two.
double measured_frequency_hz(std::span<const std::int16_t> samples, unsigned sample_rate_hz);
