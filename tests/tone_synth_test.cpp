// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The synthesiser's samples: counts, frequencies, phase, level and aliasing.
#include "console/core/tone_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <span>
#include <vector>

#include "console/edges/audio_device.h"
#include "harness/tone_measure.h"
#include "tests/synth_samples.h"

namespace {

using console::ToneSynth;

constexpr unsigned rate_hz = console::preferred_sample_rate_hz;

// Starts from a fresh synth each time, so no phase or sample fraction carries over from an earlier
// tone; at 48 kHz the result holds 48 samples for each millisecond.
std::vector<std::int16_t> render_tone(std::uint16_t frequency_hz, std::uint16_t ms) {
    ToneSynth synth(rate_hz);
    synth.tone_on(frequency_hz);
    std::vector<std::int16_t> samples;
    render_ms(synth, ms, samples);
    return samples;
}

// The subtraction is done in int, so even a jump from -32768 to 32767 gives 65535 without
// overflow. Fewer than two samples give 0.
int largest_step(std::span<const std::int16_t> samples) {
    int largest = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
    }
    return largest;
}

TEST(ToneSynth, DelaysGiveExactSampleCountsAtAnyRate) {
    const struct {
        unsigned rate_hz;
        bool sounding;
        std::vector<std::uint16_t> delays_ms;
        std::vector<std::size_t> expected_counts;
    } cases[] = {
        {48000, true, {1, 2, 1}, {48, 96, 48}},
        {48000, false, {1, 2, 1}, {48, 96, 48}},
        {48000, true, {0, 40, 0}, {0, 1920, 0}},
        // 44.1 samples a millisecond: the fractions add up, ten 1 ms delays make 441.
        {44100, true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {44, 44, 44, 44, 45, 44, 44, 44, 44, 44}},
        {44100, true, {2, 2, 2, 2, 2}, {88, 88, 89, 88, 88}},
        {22050, false, {1, 1, 1, 1}, {22, 22, 22, 22}},
        {96000, true, {65535}, {6291360}},
    };
    // The expected counts follow the running total rounded to the nearest sample. At 44100 Hz four
    // 1 ms delays total 176.4, so 176 samples; the fifth makes 220.5, rounded to 221, and so gets
    // 45. The 65535 ms case is the longest delay the type holds, and 65535 * 96000 no longer fits
    // in 32 bits.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate_hz << " Hz, first delay " << c.delays_ms.front() << " ms");
        ToneSynth synth(c.rate_hz);
        // A silent synth must count out the same samples as a sounding one, or pauses would change
        // the timing.
        if (c.sounding) {
            synth.tone_on(3500);
        }
        std::vector<std::size_t> counts;
        for (std::uint16_t ms : c.delays_ms) {
            // A new vector for each delay makes its size that delay's count alone, while the synth
            // lives on through the case and carries the fraction.
            std::vector<std::int16_t> samples;
            render_ms(synth, ms, samples);
            counts.push_back(samples.size());
        }
        EXPECT_EQ(counts, c.expected_counts);
    }
}

TEST(ToneSynth, EachSegmentSoundsThePcTimersFrequency) {
    // 1193181 divided by the timer's divisor, the integer part of 1193181 / f.
    const struct {
        std::uint16_t requested_hz;
        // For example 3500 Hz: 1193181 / 3500 is 340.9, cut to 340, and 1193181 / 340 is 3509.356
        // Hz.
        double expected_hz;
    } segments[] = {
        {3500, 3509.356}, {6500, 6520.115}, {1100, 1100.720}, {12000, 12052.333}, {4000, 4003.963}, {19, 19.000},
    };
    constexpr std::uint16_t segment_ms = 1000;
    // One second of samples, so this must change together with segment_ms: the slices below start
    // at multiples of it.
    constexpr std::size_t segment_samples = rate_hz;
    ToneSynth synth(rate_hz);
    std::vector<std::int16_t> samples;
    for (const auto& segment : segments) {
        synth.tone_on(segment.requested_hz);
        render_ms(synth, segment_ms, samples);
    }
    for (std::size_t i = 0; i < std::size(segments); ++i) {
        const std::span<const std::int16_t> segment(samples.data() + i * segment_samples, segment_samples);
        // The tolerance is relative: about 0.035 Hz at 3509 Hz, far less than the 9 Hz between the
        // requested and the sounded frequency.
        EXPECT_NEAR(measured_frequency_hz(segment, rate_hz), segments[i].expected_hz, segments[i].expected_hz * 1e-5)
            << "requested " << segments[i].requested_hz << " Hz";
    }
}

// The PC timer's divisor has 16 bits. 1193181 / 19 is 62799 and fits, but 1193181 / 18 is 66287
// and does not; 0 has no divisor at all.
TEST(ToneSynth, RequestsOf18HzOrLessChangeNothing) {
    ToneSynth synth(rate_hz);
    std::vector<std::int16_t> before_any_tone;
    synth.tone_on(18);
    synth.tone_on(0);
    render_ms(synth, 100, before_any_tone);
    EXPECT_TRUE(std::ranges::all_of(before_any_tone, [](std::int16_t sample) { return sample == 0; }));

    std::vector<std::int16_t> samples;
    synth.tone_on(6500);
    render_ms(synth, 500, samples);
    synth.tone_on(18);
    render_ms(synth, 500, samples);
    // Measured across both halves, so the ignored request in the middle must neither silence nor
    // retune the tone already sounding.
    EXPECT_NEAR(measured_frequency_hz(samples, rate_hz), 6520.115, 0.1);
}

TEST(ToneSynth, ToneOffAndToneAboveHalfTheRateAreSilent) {
    ToneSynth synth(rate_hz);
    std::vector<std::int16_t> samples;
    synth.tone_on(3500);
    render_ms(synth, 10, samples);
    synth.tone_off();
    samples.clear();
    render_ms(synth, 10, samples);
    // The wave steps down to zero within the first two samples, band-limited like any edge.
    EXPECT_TRUE(std::all_of(samples.begin() + 2, samples.end(), [](std::int16_t sample) { return sample == 0; }));

    // Every harmonic of a 30 kHz square lies above 24 kHz: band-limited, nothing is left.
    const std::vector<std::int16_t> inaudible = render_tone(30000, 10);
    // The divisor for 30000 is 39, which gives 30594 Hz, so even the fundamental is above the
    // limit.
    EXPECT_TRUE(std::ranges::all_of(inaudible, [](std::int16_t sample) { return sample == 0; }));
}

TEST(ToneSynth, PitchChangesKeepThePhase) {
    const struct {
        std::uint16_t first_hz;
        std::uint16_t second_hz;
    } pairs[] = {{3500, 2500}, {6500, 1500}, {1100, 4900}, {4000, 4000}, {3600, 4400}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(testing::Message() << pair.first_hz << " Hz and " << pair.second_hz << " Hz");
        ToneSynth synth(rate_hz);
        std::vector<std::int16_t> samples;
        // Changes every millisecond land at ever other points of the cycle.
        for (int change = 0; change < 40; ++change) {
            synth.tone_on(change % 2 == 0 ? pair.first_hz : pair.second_hz);
            render_ms(synth, 1, samples);
        }
        // A kept phase makes every half cycle last between the two tones' half cycles.
        const double shorter_half_cycle =
            rate_hz / (2 * console::pc_timer_frequency_hz(std::max(pair.first_hz, pair.second_hz)));
        const double longer_half_cycle =
            rate_hz / (2 * console::pc_timer_frequency_hz(std::min(pair.first_hz, pair.second_hz)));
        const std::vector<double> crossings = zero_crossings(samples);
        // Without this, a silent or nearly silent render would leave the loop below with nothing
        // to check.
        ASSERT_GT(crossings.size(), 40u);
        for (std::size_t i = 1; i < crossings.size(); ++i) {
            // In samples: for 3500 and 2500 Hz the half cycles are 6.84 and 9.59, so each gap must
            // lie between 6.59 and 9.84. A phase restarted at a change would cut a half cycle
            // short or stretch it.
            const double half_cycle = crossings[i] - crossings[i - 1];
            EXPECT_GT(half_cycle, shorter_half_cycle - 0.25) << "crossing " << i;
            EXPECT_LT(half_cycle, longer_half_cycle + 0.25) << "crossing " << i;
        }
        // No step between samples beyond those of a steady tone's edges: no click.
        const int normal_edge =
            std::max(largest_step(render_tone(pair.first_hz, 1000)), largest_step(render_tone(pair.second_hz, 1000)));
        // The steady tones last a second so that their edges fall at many positions between
        // samples, which decides how large a step gets.
        EXPECT_LE(largest_step(samples), normal_edge);
    }
}

TEST(ToneSynth, StaysWellBelowFullScale) {
    for (std::uint16_t frequency_hz : {19, 100, 1100, 3500, 6500, 12000, 20000, 23000}) {
        const std::vector<std::int16_t> samples = render_tone(frequency_hz, 200);
        const auto [lowest, highest] = std::ranges::minmax(samples);
        // The limit is half of full scale. The unary plus promotes highest to int, the type of
        // -lowest, since std::max needs both arguments of one type.
        EXPECT_LE(std::max(-lowest, +highest), 16384) << frequency_hz << " Hz";
    }
}

// Energy of the windowed signal at DFT bin k of its length, by Goertzel's recurrence.
double bin_energy(std::span<const double> signal, std::size_t bin) {
    const double coefficient =
        2.0 * std::cos(2.0 * std::numbers::pi * static_cast<double>(bin) / static_cast<double>(signal.size()));
    double previous = 0.0;
    double before_previous = 0.0;
    for (double value : signal) {
        const double current = value + coefficient * previous - before_previous;
        before_previous = previous;
        previous = current;
    }
    // The squared magnitude straight from the last two states, with no complex arithmetic. It is
    // not normalised, which is enough for a ratio of energies.
    return previous * previous + before_previous * before_previous - coefficient * previous * before_previous;
}

// Energy off the square wave's own harmonics (odd multiples of its frequency
// below half the rate) relative to the energy on them, in dB.
double alias_level_db(std::span<const std::int16_t> samples, double frequency_hz) {
    // Blackman-Harris window: its side lobes are far below any alias to be measured.
    const std::size_t length = samples.size();
    std::vector<double> windowed(length);
    for (std::size_t n = 0; n < length; ++n) {
        const double x = 2.0 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(length - 1);
        // The weights run from 0.00006 at both ends to 1 in the middle.
        windowed[n] =
            samples[n] * (0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x));
    }
    // The window spreads a pure tone over about four bins to either side; the fifth leaves room
    // for a harmonic that falls between bins.
    constexpr double main_lobe_bins = 5.0;
    const double hz_per_bin = static_cast<double>(rate_hz) / static_cast<double>(length);
    double on_harmonics = 0.0;
    double off_harmonics = 0.0;
    for (std::size_t bin = 1; bin < length / 2; ++bin) {
        bool on_harmonic = false;
        // With 2400 samples a bin is 20 Hz wide. A 6520.1 Hz tone has harmonics at 6520.1 and
        // 19560.3 Hz, near bins 326 and 978; the next, 32600.6 Hz, is past half the rate.
        for (double harmonic_hz = frequency_hz; harmonic_hz < rate_hz / 2.0; harmonic_hz += 2 * frequency_hz) {
            on_harmonic =
                on_harmonic || std::abs(static_cast<double>(bin) - harmonic_hz / hz_per_bin) <= main_lobe_bins;
        }
        (on_harmonic ? on_harmonics : off_harmonics) += bin_energy(windowed, bin);
    }
    return 10.0 * std::log10(off_harmonics / on_harmonics);
}

TEST(ToneSynth, BandLimitingKeepsAliasesOfA6500HzToneFarBelowANaiveSquare) {
    constexpr std::size_t length = 2400;
    // The frequency really sounded, 6520.1 Hz. With 6500 the third harmonic would be sought three
    // bins too low, and part of its energy would count as alias.
    const double frequency_hz = console::pc_timer_frequency_hz(6500);
    const std::vector<std::int16_t> rendered = render_tone(6500, 50);
    ASSERT_EQ(rendered.size(), length);
    std::vector<std::int16_t> naive(length);
    for (std::size_t n = 0; n < length; ++n) {
        // Sampling the square directly folds its upper harmonics back: the fifth, at 32600.6 Hz,
        // appears at 48000 - 32600.6 = 15399.4 Hz, off the true harmonics.
        const double phase = std::fmod(frequency_hz * static_cast<double>(n) / rate_hz, 1.0);
        naive[n] = static_cast<std::int16_t>(phase < 0.5 ? ToneSynth::amplitude : -ToneSynth::amplitude);
    }
    const double rendered_db = alias_level_db(rendered, frequency_hz);
    const double naive_db = alias_level_db(naive, frequency_hz);
    std::cout << "alias level of 6500 Hz (" << frequency_hz << " Hz): band-limited " << rendered_db
              << " dB, naive square " << naive_db << " dB\n";
    // 15 dB is a factor of about 32 in relative alias energy.
    EXPECT_LT(rendered_db, naive_db - 15.0);
}

}  // namespace
