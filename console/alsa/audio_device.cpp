// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The audio edge on Linux: ALSA's default playback device, 16-bit mono, with
// a buffer of about 10 ms. Underruns and signals are recovered from, a device
// that fails for good is closed, and ALSA's own error messages are kept off
// the screen. Closing drains first, so that the last tone plays out before
// the process ends.
#include "console/edges/audio_device.h"

#include <alsa/asoundlib.h>
#include <cerrno>

namespace console {

namespace {

// Small enough that a tone is heard at once, large enough to ride out a late wake-up.
constexpr unsigned buffer_time_us = 10000;
constexpr unsigned period_time_us = 2500;

snd_pcm_t* pcm = nullptr;

// The programs write nothing to the screen, so ALSA's messages go nowhere.
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

bool set_hardware(unsigned& rate_hz) {
    snd_pcm_hw_params_t* hardware;
    snd_pcm_hw_params_alloca(&hardware);
    unsigned buffer_time = buffer_time_us;
    unsigned period_time = period_time_us;
    return snd_pcm_hw_params_any(pcm, hardware) >= 0 &&
           snd_pcm_hw_params_set_access(pcm, hardware, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
           snd_pcm_hw_params_set_format(pcm, hardware, SND_PCM_FORMAT_S16) >= 0 &&
           snd_pcm_hw_params_set_channels(pcm, hardware, 1) >= 0 &&
           snd_pcm_hw_params_set_rate_near(pcm, hardware, &rate_hz, nullptr) >= 0 &&
           snd_pcm_hw_params_set_buffer_time_near(pcm, hardware, &buffer_time, nullptr) >= 0 &&
           snd_pcm_hw_params_set_period_time_near(pcm, hardware, &period_time, nullptr) >= 0 &&
           snd_pcm_hw_params(pcm, hardware) >= 0;
}

// Playback starts once half the buffer is queued: the other half is the margin
// against an underrun, since the speaker feeds the device in real time.
bool set_software() {
    snd_pcm_uframes_t buffer_frames = 0;
    snd_pcm_uframes_t period_frames = 0;
    if (snd_pcm_get_params(pcm, &buffer_frames, &period_frames) < 0) {
        return false;
    }
    snd_pcm_sw_params_t* software;
    snd_pcm_sw_params_alloca(&software);
    return snd_pcm_sw_params_current(pcm, software) >= 0 &&
           snd_pcm_sw_params_set_start_threshold(pcm, software, buffer_frames / 2) >= 0 &&
           snd_pcm_sw_params_set_avail_min(pcm, software, period_frames) >= 0 && snd_pcm_sw_params(pcm, software) >= 0;
}

void close_device() {
    snd_pcm_close(pcm);
    pcm = nullptr;
}

}  // namespace

std::optional<unsigned> audio_open() {
    snd_lib_error_set_handler(ignore_alsa_error);
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        pcm = nullptr;
        return std::nullopt;
    }
    unsigned rate_hz = preferred_sample_rate_hz;
    if (!set_hardware(rate_hz) || !set_software()) {
        close_device();
        return std::nullopt;
    }
    return rate_hz;
}

void audio_write(std::span<const std::int16_t> samples) {
    while (pcm != nullptr && !samples.empty()) {
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples.data(), samples.size());
        if (written >= 0) {
            samples = samples.subspan(static_cast<std::size_t>(written));
        } else if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) {
            close_device();
        }
    }
}

void audio_drain() {
    if (pcm == nullptr) {
        return;
    }
    // A signal (the break key) cuts the wait short; the sound still plays to its end.
    while (snd_pcm_drain(pcm) == -EINTR) {
    }
    snd_pcm_prepare(pcm);
}

void audio_close() {
    if (pcm != nullptr) {
        audio_drain();
        close_device();
    }
}

}  // namespace console
