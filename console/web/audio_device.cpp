// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The audio edge in a browser: the page's WebAudio context, through the
// functions of web_host.js.
#include "console/edges/audio_device.h"

// What each does, and its page side: Imports in host_contract.d.ts.
extern "C" {
unsigned web_audio_open();
void web_audio_write(const std::int16_t* samples, unsigned long count);
void web_audio_drain();
}

namespace console {

std::optional<unsigned> audio_open() {
    const unsigned rate_hz = web_audio_open();
    return rate_hz != 0 ? std::optional<unsigned>(rate_hz) : std::nullopt;
}

void audio_write(std::span<const std::int16_t> samples) { web_audio_write(samples.data(), samples.size()); }

void audio_drain() { web_audio_drain(); }

// The context belongs to the page and outlives the program; what is queued plays out.
void audio_close() {}

}  // namespace console
