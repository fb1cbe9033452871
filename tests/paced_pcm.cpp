// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A playback device for the tests that plays on a clock, as a sound card does,
// as an ALSA plugin (pcm type paced): once started it takes its samples at its
// rate (`pace real`), or at twice it (`pace double`, a card whose program is
// always late), and when it runs dry it underruns (-EPIPE) until it is
// prepared again. What it has played, and only that (not what was queued and
// then dropped), goes to its record file (the config's `record`) as raw 16-bit
// samples. With `break start` it sends its program SIGINT as it starts, as a
// user's Ctrl+C the moment the sound begins. Its poll descriptor is always
// ready: a program waiting for room looks again at once.
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>

#include "console/edges/audio_device.h"
#include "tests/sweep_pcm_plugin.h"

namespace {

constexpr unsigned rate_hz = console::preferred_sample_rate_hz;
// 10 ms, the programs' own choice.
constexpr unsigned buffer_bytes = rate_hz / 100 * sizeof(std::int16_t);

struct PacedDevice {
    snd_pcm_ioplug_t io{};
    std::ofstream record;
    unsigned speed = 1;
    bool break_at_start = false;
    int always_ready[2] = {-1, -1};  // a pipe with a byte in it: the read end is the poll descriptor
    std::deque<std::int16_t> queued;
    std::chrono::steady_clock::time_point started;
    bool running = false;
    snd_pcm_uframes_t played = 0;  // since the last prepare

    // The samples the clock has played by now, written to the record.
    void play_to_now() {
        if (!running) {
            return;
        }
        const auto elapsed = std::chrono::steady_clock::now() - started;
        const auto due = static_cast<snd_pcm_uframes_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * rate_hz * speed / 1'000'000);
        while (played < due && !queued.empty()) {
            const std::int16_t sample = queued.front();
            record.write(reinterpret_cast<const char*>(&sample), sizeof sample);
            queued.pop_front();
            ++played;
        }
        record.flush();
    }
};

PacedDevice& device_of(snd_pcm_ioplug_t* io) { return *static_cast<PacedDevice*>(io->private_data); }

int start(snd_pcm_ioplug_t* io) {
    PacedDevice& device = device_of(io);
    device.started = std::chrono::steady_clock::now();
    device.running = true;
    if (device.break_at_start) {
        kill(getpid(), SIGINT);
    }
    return 0;
}

// Stopping (a drop, a drain's end) throws away what is queued, as a card does.
int stop(snd_pcm_ioplug_t* io) {
    PacedDevice& device = device_of(io);
    device.play_to_now();
    device.running = false;
    device.queued.clear();
    return 0;
}

// The clock ran past the last sample queued, while playing: an underrun.
snd_pcm_sframes_t position(snd_pcm_ioplug_t* io) {
    PacedDevice& device = device_of(io);
    const bool had_samples = !device.queued.empty();
    device.play_to_now();
    if (device.running && device.queued.empty() && had_samples && io->state == SND_PCM_STATE_RUNNING) {
        return -EPIPE;
    }
    return static_cast<snd_pcm_sframes_t>(device.played % io->buffer_size);
}

snd_pcm_sframes_t queue(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset,
                        snd_pcm_uframes_t size) {
    const auto* samples =
        reinterpret_cast<const std::int16_t*>(static_cast<const char*>(areas[0].addr) + areas[0].first / 8) + offset;
    device_of(io).queued.insert(device_of(io).queued.end(), samples, samples + size);
    return static_cast<snd_pcm_sframes_t>(size);
}

int prepare(snd_pcm_ioplug_t* io) {
    PacedDevice& device = device_of(io);
    device.running = false;
    device.queued.clear();
    device.played = 0;
    return 0;
}

int close_device(snd_pcm_ioplug_t* io) {
    PacedDevice* device = &device_of(io);
    close(device->always_ready[0]);
    close(device->always_ready[1]);
    delete device;
    return 0;
}

snd_pcm_ioplug_callback_t paced_callbacks() {
    snd_pcm_ioplug_callback_t callbacks{};
    callbacks.start = start;
    callbacks.stop = stop;
    callbacks.pointer = position;
    callbacks.transfer = queue;
    callbacks.close = close_device;
    callbacks.prepare = prepare;
    return callbacks;
}
const snd_pcm_ioplug_callback_t callbacks = paced_callbacks();

}  // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(paced) {
    (void)root;
    const char* record_path = nullptr;
    const char* pace = nullptr;
    const char* when_break = "never";
    const int read = read_string_fields(conf, "paced", [&](const char* id, const char* value) {
        if (std::strcmp(id, "record") == 0) {
            record_path = value;
        } else if (std::strcmp(id, "pace") == 0 &&
                   (std::strcmp(value, "real") == 0 || std::strcmp(value, "double") == 0)) {
            pace = value;
        } else if (std::strcmp(id, "break") == 0 &&
                   (std::strcmp(value, "never") == 0 || std::strcmp(value, "start") == 0)) {
            when_break = value;
        } else {
            return false;
        }
        return true;
    });
    if (read < 0) {
        return read;
    }
    if (record_path == nullptr || pace == nullptr || stream != SND_PCM_STREAM_PLAYBACK) {
        SNDERR("paced: plays only, and needs a record file and a pace");
        return -EINVAL;
    }
    auto* device = new PacedDevice;
    device->record.open(record_path, std::ios::binary | std::ios::app);
    device->speed = std::strcmp(pace, "double") == 0 ? 2 : 1;
    device->break_at_start = std::strcmp(when_break, "start") == 0;
    if (pipe2(device->always_ready, O_CLOEXEC) != 0 || write(device->always_ready[1], "", 1) != 1) {
        delete device;
        return -EIO;
    }
    device->io.version = SND_PCM_IOPLUG_VERSION;
    device->io.name = "paced";
    device->io.poll_fd = device->always_ready[0];
    device->io.poll_events = POLLIN;
    device->io.callback = &callbacks;
    device->io.private_data = device;
    return create_sweep_pcm(device->io, name, stream, mode, buffer_bytes, pcmp, [&] {
        close(device->always_ready[0]);
        close(device->always_ready[1]);
        delete device;
    });
}

SND_PCM_PLUGIN_SYMBOL(paced)
}
