// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// ALSA's default playback device, 16-bit mono: the only part of the speaker
// that talks to the system. ALSA's own error messages are kept off the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace console {

// Opens the device at 48000 Hz, or the rate nearest to it that the device
// takes, with a buffer of about 10 ms. Gives the rate, or nothing when there
// is no usable device.
std::optional<unsigned> audio_open();

// Queues the samples, waiting for room. Underruns and signals are recovered
// from; a device that fails for good is closed, and later calls do nothing.
void audio_write(std::span<const std::int16_t> samples);

// Waits until everything queued has played; the device then takes more.
void audio_drain();

// Drains and closes the device; does nothing when it is not open.
void audio_close();

}  // namespace console
