// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The square wave's band-limited steps, rendered sample by sample, and each delay's sample count.
#include "console/core/tone_synth.h"

#include <cmath>

namespace console {

ToneSynth::ToneSynth(unsigned sample_rate_hz) : sample_rate_hz_(sample_rate_hz) {}

void ToneSynth::tone_on(std::uint16_t frequency_hz) {
    if (frequency_hz < lowest_tone_hz) {
        return;
    }
    sounding_ = true;
    const double phase_step = pc_timer_frequency_hz(frequency_hz) / sample_rate_hz_;
    // A square wave above half the sample rate has nothing left below it once band-limited.
    phase_step_ = phase_step < 0.5 ? phase_step : 0.0;
}

void ToneSynth::tone_off() { sounding_ = false; }

// A step of the ideal wave to `level`, `step_position` (0 to 1) of the way from
// the held sample to the next one, corrects both samples with the PolyBLEP
// residual (the two-sample polynomial of Välimäki and Huovilainen, "Antialiasing
// oscillators in subtractive synthesis", IEEE Signal Processing Magazine 24(2),
// 2007), which is hand-written: a few lines, and no Debian library offers a
// band-limited square. Placing each edge by its own time, not by the phase
// step in force, keeps the edges clean across a change of pitch.
void ToneSynth::step_to(double level, double step_position, double& next_correction) {
    const double half_height = (level - level_) / 2.0;
    held_sample_ += half_height * (1.0 - step_position) * (1.0 - step_position);
    next_correction -= half_height * step_position * step_position;
    level_ = level;
}

double ToneSynth::next_sample() {
    const bool audible = sounding_ && phase_step_ > 0.0;
    double correction = 0.0;
    if (audible) {
        const double next_phase = phase_ + phase_step_;
        const double edge_phase = phase_ < 0.5 ? 0.5 : 1.0;
        if (next_phase >= edge_phase) {
            step_to(edge_phase == 0.5 ? -1.0 : 1.0, (edge_phase - phase_) / phase_step_, correction);
        }
        phase_ = next_phase < 1.0 ? next_phase : next_phase - 1.0;
    }
    // Starting or stopping is a step as well, at the new sample itself.
    const double wanted_level = audible ? (phase_ < 0.5 ? 1.0 : -1.0) : 0.0;
    if (wanted_level != level_) {
        step_to(wanted_level, 1.0, correction);
    }
    const double sample = held_sample_;
    held_sample_ = level_ + correction;
    return sample;
}

std::size_t ToneSynth::advance_ms(std::uint16_t ms) {
    advanced_ms_ += ms;
    // Rounded from the running total, so fractions of a sample never add up to drift.
    const std::uint64_t total_samples = (advanced_ms_ * sample_rate_hz_ + 500) / 1000;
    const auto count = static_cast<std::size_t>(total_samples - advanced_samples_);
    advanced_samples_ = total_samples;
    return count;
}

void ToneSynth::render(std::span<std::int16_t> samples) {
    for (std::int16_t& sample : samples) {
        sample = static_cast<std::int16_t>(std::lround(amplitude * next_sample()));
    }
}

}  // namespace console
