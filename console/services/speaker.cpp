// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The speaker service on the audio and clock edges: tones rendered by the
// synthesiser, delays held to one deadline in real time.
#include "console/speaker.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>

#include "console/core/tone_synth.h"
#include "console/edges/audio_device.h"
#include "console/edges/clock.h"
#include "console/edges/process.h"
#include "console/services/service_state.h"

namespace console {

namespace {

// Samples are made and handed to the device in blocks of this many: about
// 20 ms at 48000 Hz, while a delay may last a minute.
constexpr std::size_t block_samples = 1024;

// All the speaker's state in one value, so that a test's reset gives the speaker as a new process has it.
struct SpeakerState {
    bool device_tried = false;       // the first tone has tried to open the device
    std::optional<ToneSynth> synth;  // exists while there is a device to play to
    // Where the last delay ends in real time; a timeline starts at the first
    // tone (or delay) and ends at tone_off.
    std::optional<std::chrono::nanoseconds> deadline;
};
SpeakerState speaker_state;

void close_device_at_exit() { audio_close(); }

void open_device_once() {
    if (speaker_state.device_tried) {
        return;
    }
    speaker_state.device_tried = true;
    if (const auto rate_hz = audio_open()) {
        speaker_state.synth.emplace(*rate_hz);
        // Whatever ends the process, the last tone still plays out.
        at_process_end(close_device_at_exit);
    }
}

void start_timeline() {
    if (!speaker_state.deadline) {
        speaker_state.deadline = monotonic_now();
    }
}

}  // namespace

void reset_speaker_state() { speaker_state = SpeakerState(); }

void tone_on(std::uint16_t frequency_hz) {
    if (frequency_hz < lowest_tone_hz) {
        return;
    }
    open_device_once();
    start_timeline();
    if (speaker_state.synth) {
        speaker_state.synth->tone_on(frequency_hz);
    }
}

void tone_off() {
    if (speaker_state.synth) {
        speaker_state.synth->tone_off();
        audio_drain();
    }
    speaker_state.deadline.reset();
}

void delay_ms(std::uint16_t ms) {
    if (ms == 0) {
        return;
    }
    if (speaker_state.synth) {
        std::int16_t block[block_samples];
        for (std::size_t left = speaker_state.synth->advance_ms(ms); left > 0;) {
            const std::span<std::int16_t> samples(block, left < block_samples ? left : block_samples);
            speaker_state.synth->render(samples);
            audio_write(samples);
            left -= samples.size();
        }
    }
    start_timeline();
    *speaker_state.deadline += std::chrono::milliseconds(ms);
    sleep_until(*speaker_state.deadline);
}

}  // namespace console
