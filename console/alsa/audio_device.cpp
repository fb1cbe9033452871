// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The audio edge on Linux: ALSA's default playback device, 16-bit mono, with
// a buffer of about 10 ms. Underruns and signals are recovered from, a device
// that fails for good is closed, and ALSA's own error messages are kept off
// the screen. Closing drains first, so that the last tone plays out before
// the process ends.
//
// The device is driven without blocking, and every wait for it (for room, for
// the drain's end) is a poll of at most wait_slice_ms, so that the break flag
// is looked at between two: alsa-lib's own blocking waits take a signal up
// again and would wait for a device that stopped taking samples for ever.
#include "console/edges/audio_device.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "console/edges/clock.h"
#include "console/edges/terminal.h"

namespace console {

namespace {

// Small enough that a tone is heard at once, large enough to ride out a late wake-up.
constexpr unsigned buffer_time_us = 10000;
constexpr unsigned period_time_us = 2500;
// The longest a wait for the device lasts before the break is looked at again.
constexpr int wait_slice_ms = 20;
// A device that plays takes a period, and drains what is queued, within its
// buffer's time; this long more without either, it has stopped.
constexpr std::chrono::milliseconds stall_margin{200};

snd_pcm_t* pcm = nullptr;
// The buffer's time at the device's rate, plus the margin: how long the device
// may take nothing, or take to drain, before a break gives it up.
std::chrono::nanoseconds stall_limit{};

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

std::chrono::nanoseconds buffer_time(unsigned rate_hz) {
    snd_pcm_uframes_t buffer_frames = 0;
    snd_pcm_uframes_t period_frames = 0;
    snd_pcm_get_params(pcm, &buffer_frames, &period_frames);
    return std::chrono::microseconds(static_cast<std::int64_t>(buffer_frames * 1'000'000ULL / rate_hz));
}

void close_device() {
    snd_pcm_close(pcm);
    pcm = nullptr;
}

// For a device that has stopped: what it holds is dropped, not waited for.
void give_up_device() {
    snd_pcm_drop(pcm);
    close_device();
}

// True when a break has come and the device has shown no progress since `since` for longer than it may.
bool stalled_at_break(std::chrono::nanoseconds since) {
    return break_requested() && monotonic_now() - since > stall_limit;
}

// Waits up to a slice for the device to be ready, or for a signal.
void wait_for_device() {
    constexpr unsigned descriptor_capacity = 8;
    pollfd descriptors[descriptor_capacity];
    const int count = snd_pcm_poll_descriptors(pcm, descriptors, descriptor_capacity);
    poll(descriptors, count > 0 ? static_cast<nfds_t>(count) : 0, wait_slice_ms);
}

}  // namespace

std::optional<unsigned> audio_open() {
    snd_lib_error_set_handler(ignore_alsa_error);
    // Opened blocking, so that a device another program holds is waited for as before; driven without.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        pcm = nullptr;
        return std::nullopt;
    }
    unsigned rate_hz = preferred_sample_rate_hz;
    if (!set_hardware(rate_hz) || !set_software() || snd_pcm_nonblock(pcm, 1) < 0) {
        close_device();
        return std::nullopt;
    }
    stall_limit = buffer_time(rate_hz) + stall_margin;
    return rate_hz;
}

void audio_write(std::span<const std::int16_t> samples) {
    std::chrono::nanoseconds last_taken = monotonic_now();
    while (pcm != nullptr && !samples.empty()) {
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples.data(), samples.size());
        if (written > 0) {
            samples = samples.subspan(static_cast<std::size_t>(written));
            last_taken = monotonic_now();
        } else if (stalled_at_break(last_taken)) {
            give_up_device();
        } else if (written == -EAGAIN || written == 0) {
            wait_for_device();
        } else if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) {
            close_device();
        }
    }
}

void audio_drain() {
    if (pcm == nullptr) {
        return;
    }
    // A signal (the break key) cuts a wait short; the sound still plays to its
    // end, unless the device has stopped playing.
    const std::chrono::nanoseconds started = monotonic_now();
    for (int result = snd_pcm_drain(pcm); result == -EAGAIN || result == -EINTR; result = snd_pcm_drain(pcm)) {
        if (stalled_at_break(started)) {
            give_up_device();
            return;
        }
        if (result == -EAGAIN) {
            wait_for_device();
        }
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
