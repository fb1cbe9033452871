// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The audio edge on Windows: waveOut on the default device, 16-bit mono at
// preferred_sample_rate_hz, from a ring of fixed blocks. Playback starts once a lead of
// queued sound is there: the speaker feeds the device in real time, and the
// lead rides out a late wake-up. No device, or one that fails, is silence.
#include "console/edges/audio_device.h"

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace console {

namespace {

constexpr unsigned rate_hz = preferred_sample_rate_hz;
constexpr std::size_t block_samples = 1024;
constexpr std::size_t block_count = 32;
// About 100 ms queued before playback starts; the ring holds six times that.
constexpr std::size_t lead_samples = rate_hz / 10;

struct WaveOutState {
    HWAVEOUT device = nullptr;
    HANDLE block_done = nullptr;  // set by waveOut each time a block has played
    std::array<std::array<std::int16_t, block_samples>, block_count> blocks{};
    std::array<WAVEHDR, block_count> headers{};
    std::size_t next_block = 0;
    std::size_t queued_before_start = 0;  // samples queued while paused
    bool paused = false;
};
WaveOutState wave;

bool block_in_use(const WAVEHDR& header) {
    return (header.dwFlags & WHDR_PREPARED) != 0 && (header.dwFlags & WHDR_DONE) == 0;
}

void close_device() {
    waveOutReset(wave.device);
    for (WAVEHDR& header : wave.headers) {
        if ((header.dwFlags & WHDR_PREPARED) != 0) {
            waveOutUnprepareHeader(wave.device, &header, sizeof header);
        }
    }
    waveOutClose(wave.device);
    wave.device = nullptr;
}

void start_playing() {
    if (wave.paused) {
        waveOutRestart(wave.device);
        wave.paused = false;
    }
}

}  // namespace

std::optional<unsigned> audio_open() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = rate_hz;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = rate_hz * 2;
    wave.block_done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (waveOutOpen(&wave.device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(wave.block_done), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        wave.device = nullptr;
        return std::nullopt;
    }
    waveOutPause(wave.device);
    wave.paused = true;
    return rate_hz;
}

void audio_write(std::span<const std::int16_t> samples) {
    while (wave.device != nullptr && !samples.empty()) {
        WAVEHDR& header = wave.headers[wave.next_block];
        if (block_in_use(header)) {
            start_playing();  // the ring is full: the lead is more than there
            WaitForSingleObject(wave.block_done, INFINITE);
            continue;
        }
        if ((header.dwFlags & WHDR_PREPARED) != 0) {
            waveOutUnprepareHeader(wave.device, &header, sizeof header);
        }
        const std::size_t count = std::min(samples.size(), block_samples);
        std::array<std::int16_t, block_samples>& block = wave.blocks[wave.next_block];
        std::copy_n(samples.begin(), count, block.begin());
        header = WAVEHDR{};
        header.lpData = reinterpret_cast<LPSTR>(block.data());
        header.dwBufferLength = static_cast<DWORD>(count * sizeof(std::int16_t));
        if (waveOutPrepareHeader(wave.device, &header, sizeof header) != MMSYSERR_NOERROR ||
            waveOutWrite(wave.device, &header, sizeof header) != MMSYSERR_NOERROR) {
            close_device();
            return;
        }
        wave.next_block = (wave.next_block + 1) % block_count;
        samples = samples.subspan(count);
        if (wave.paused && (wave.queued_before_start += count) >= lead_samples) {
            start_playing();
        }
    }
}

void audio_drain() {
    if (wave.device == nullptr) {
        return;
    }
    start_playing();
    while (std::any_of(wave.headers.begin(), wave.headers.end(), block_in_use)) {
        WaitForSingleObject(wave.block_done, INFINITE);
    }
    // The next sound starts with its own lead again.
    waveOutPause(wave.device);
    wave.paused = true;
    wave.queued_before_start = 0;
}

void audio_close() {
    if (wave.device != nullptr) {
        audio_drain();
        close_device();
    }
}

}  // namespace console
