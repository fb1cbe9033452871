// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Tones and durations in, 16-bit samples out: the PC speaker's square wave,
// band-limited. Pure: no device, no clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace console {

// The PC timer's input clock, which the speaker divides by an integer: the
// 14.31818 MHz crystal / 12 = 1193181.67 Hz (IBM PC Technical Reference), in whole hertz.
constexpr std::uint32_t pc_timer_clock_hz = 1193181;

// Below this the divisor would not fit the timer's 16 bits, and tone_on changes nothing.
constexpr std::uint16_t lowest_tone_hz = 19;

// The frequency the PC timer really makes for a request: 3500 Hz sounds at 3509.4 Hz.
constexpr double pc_timer_frequency_hz(std::uint16_t requested_hz) {
    return static_cast<double>(pc_timer_clock_hz) / static_cast<double>(pc_timer_clock_hz / requested_hz);
}

class ToneSynth {
public:
    // Peak level of the wave, a quarter of full scale, so that no edge can clip.
    static constexpr double amplitude = 8192.0;

    explicit ToneSynth(unsigned sample_rate_hz);

    // From lowest_tone_hz up: sounds the PC timer's frequency for the request
    // from the next sample on. A sounding tone changes pitch in phase, with no
    // gap. Lower requests change nothing.
    void tone_on(std::uint16_t frequency_hz);

    // Silence from the next sample on.
    void tone_off();

    // Moves the synth's time on by `ms` milliseconds and gives the number of
    // samples they take, for render() to make. The count is exact over time:
    // after n ms in all, round(n * rate / 1000) samples.
    std::size_t advance_ms(std::uint16_t ms);

    // The next samples, as many as `samples` holds: the tone, or silence when off.
    void render(std::span<std::int16_t> samples);

private:
    double next_sample();
    void step_to(double level, double step_position, double& next_correction);

    unsigned sample_rate_hz_;
    bool sounding_ = false;
    // Cycles per sample of the tone; 0 when it lies above half the sample rate.
    double phase_step_ = 0.0;
    // Position in the cycle, 0 to 1: the wave rises at 0 and falls at 0.5.
    double phase_ = 0.0;
    // The ideal wave's level at the last sample computed: -1, 0 or 1.
    double level_ = 0.0;
    // That sample, held back one sample so that an edge just after it can still correct it.
    double held_sample_ = 0.0;
    std::uint64_t advanced_ms_ = 0;
    std::uint64_t advanced_samples_ = 0;
};

}  // namespace console
