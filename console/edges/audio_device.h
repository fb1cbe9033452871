// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The audio edge: the sound output the speaker plays its samples to, 16-bit mono.
// What every platform keeps; how one keeps it is said in its own audio_device.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace console {

// The rate every platform asks its output for, and the fake platform's device plays at.
constexpr unsigned preferred_sample_rate_hz = 48000;

// Opens the output at preferred_sample_rate_hz, or the rate nearest to it that the output
// takes. Gives the rate, or nothing when there is no usable output.
std::optional<unsigned> audio_open();

// Queues the samples, waiting for room; they play in order. An output that
// fails for good takes nothing more, and later calls do nothing. So does one
// that has stopped taking samples when a break has come (break_requested()):
// it is given up, what it holds dropped, rather than waited for.
void audio_write(std::span<const std::int16_t> samples);

// Returns once everything queued has played; the output then takes more. A
// break does not cut it short, unless the output has stopped playing: then it
// is given up as above.
void audio_drain();

// For the end of the process: what is queued still plays out, and the output
// is given up. Does nothing when it is not open.
void audio_close();

}  // namespace console
