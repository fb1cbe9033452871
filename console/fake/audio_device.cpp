// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The audio edge on the fake platform: a device that keeps every sample and
// notes each drain, at the virtual time it happens.
#include "console/edges/audio_device.h"

#include "console/fake/state.h"

namespace console {

using fake::Event;

std::optional<unsigned> audio_open() { return fake::platform_state().setup.audio_rate_hz; }

void audio_write(std::span<const std::int16_t> samples) {
    fake::State& platform = fake::platform_state();
    platform.samples.insert(platform.samples.end(), samples.begin(), samples.end());
    fake::record(Event::Kind::samples).count = samples.size();
    platform.clock += platform.setup.audio_write_cost;
}

void audio_drain() { fake::record(Event::Kind::drain); }

// What is queued plays out (a drain), then the device closes.
void audio_close() {
    audio_drain();
    fake::record(Event::Kind::audio_close);
}

}  // namespace console
