// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
#include "console/speaker.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>

#include "console/audio_device.h"
#include "console/clock.h"
#include "console/core/tone_synth.h"
#include "console/process.h"

namespace console {

namespace {

// Samples are made and handed to the device in blocks of this many: about
// 20 ms at 48000 Hz, while a delay may last a minute.
constexpr std::size_t block_samples = 1024;

bool device_tried = false;
// Exists while there is a device to play to.
std::optional<ToneSynth> synth;
// Where the last delay ends in real time; a timeline starts at the first tone
// (or delay) and ends at tone_off.
std::optional<std::chrono::nanoseconds> deadline;

void close_device_at_exit() { audio_close(); }

void open_device_once() {
    if (device_tried) {
        return;
    }
    device_tried = true;
    if (const auto rate_hz = audio_open()) {
        synth.emplace(*rate_hz);
        // Whatever ends the process, the last tone still plays out.
        at_process_end(close_device_at_exit);
    }
}

void start_timeline() {
    if (!deadline) {
        deadline = monotonic_now();
    }
}

}  // namespace

void tone_on(std::uint16_t frequency_hz) {
    if (frequency_hz < lowest_tone_hz) {
        return;
    }
    open_device_once();
    start_timeline();
    if (synth) {
        synth->tone_on(frequency_hz);
    }
}

void tone_off() {
    if (synth) {
        synth->tone_off();
        audio_drain();
    }
    deadline.reset();
}

void delay_ms(std::uint16_t ms) {
    if (ms == 0) {
        return;
    }
    if (synth) {
        std::int16_t block[block_samples];
        for (std::size_t left = synth->advance_ms(ms); left > 0;) {
            const std::span<std::int16_t> samples(block, left < block_samples ? left : block_samples);
            synth->render(samples);
            audio_write(samples);
            left -= samples.size();
        }
    }
    start_timeline();
    *deadline += std::chrono::milliseconds(ms);
    sleep_until(*deadline);
}

}  // namespace console
