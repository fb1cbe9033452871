// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A playback device for the tests, as an ALSA plugin (pcm type held_drain):
// what is written stays queued until a drain, and a drain that finds frames
// queued is held until signals have interrupted it three times, each time
// failing with -EINTR as a kernel device's drain does; the next drain plays
// the queue. Its record file (the config's `record`) gets "held" for each held
// wait and "drained N" for each drain that ends, N the frames played since the
// device opened.
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <poll.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "console/edges/audio_device.h"
#include "tests/sweep_pcm_plugin.h"

namespace {

// More than a few, so that a caller that retries only a fixed number of times cuts the drain too.
constexpr int interruptions_held_for = 3;
// A drain that no signal interrupts ends in failure, rather than hanging the test.
constexpr std::time_t held_wait_limit_s = 60;
constexpr unsigned rate_hz = console::preferred_sample_rate_hz;
// One second: more than a sweep plays, so that writing never waits and playback never starts before the drain.
constexpr unsigned buffer_bytes = rate_hz * sizeof(std::int16_t);

struct HeldDrainDevice {
    snd_pcm_ioplug_t io{};
    std::string record_path;
    snd_pcm_uframes_t queued = 0;
    snd_pcm_uframes_t played_since_prepare = 0;
    snd_pcm_uframes_t played = 0;
    int interruptions = 0;

    void record(const std::string& line) const { std::ofstream(record_path, std::ios::app) << line << '\n'; }
};

HeldDrainDevice& device_of(snd_pcm_ioplug_t* io) { return *static_cast<HeldDrainDevice*>(io->private_data); }

int do_nothing(snd_pcm_ioplug_t*) { return 0; }

snd_pcm_sframes_t position(snd_pcm_ioplug_t* io) {
    return static_cast<snd_pcm_sframes_t>(device_of(io).played_since_prepare % io->buffer_size);
}

snd_pcm_sframes_t queue(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t*, snd_pcm_uframes_t,
                        snd_pcm_uframes_t size) {
    device_of(io).queued += size;
    return static_cast<snd_pcm_sframes_t>(size);
}

// Preparing drops what was not played.
int prepare(snd_pcm_ioplug_t* io) {
    HeldDrainDevice& device = device_of(io);
    device.queued = 0;
    device.played_since_prepare = 0;
    return 0;
}

int drain(snd_pcm_ioplug_t* io) {
    HeldDrainDevice& device = device_of(io);
    if (device.queued > 0 && device.interruptions < interruptions_held_for) {
        device.record("held");
        const timespec limit{held_wait_limit_s, 0};
        if (ppoll(nullptr, 0, &limit, nullptr) < 0 && errno == EINTR) {
            ++device.interruptions;
            return -EINTR;
        }
        return -EIO;
    }
    device.played += device.queued;
    device.played_since_prepare += device.queued;
    device.queued = 0;
    device.record("drained " + std::to_string(device.played));
    return 0;
}

int close_device(snd_pcm_ioplug_t* io) {
    delete &device_of(io);
    return 0;
}

// The callbacks the device has; the rest stay null, which the library takes as none.
snd_pcm_ioplug_callback_t held_drain_callbacks() {
    snd_pcm_ioplug_callback_t callbacks{};
    callbacks.start = do_nothing;
    callbacks.stop = do_nothing;
    callbacks.pointer = position;
    callbacks.transfer = queue;
    callbacks.close = close_device;
    callbacks.prepare = prepare;
    callbacks.drain = drain;
    return callbacks;
}
const snd_pcm_ioplug_callback_t callbacks = held_drain_callbacks();

}  // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(held_drain) {
    (void)root;
    const char* record_path = nullptr;
    const int read = read_string_fields(conf, "held_drain", [&](const char* id, const char* value) {
        if (std::strcmp(id, "record") != 0) {
            return false;
        }
        record_path = value;
        return true;
    });
    if (read < 0) {
        return read;
    }
    if (record_path == nullptr || stream != SND_PCM_STREAM_PLAYBACK) {
        SNDERR("held_drain: plays only, and needs a record file");
        return -EINVAL;
    }

    auto* device = new HeldDrainDevice;
    device->record_path = record_path;
    device->io.version = SND_PCM_IOPLUG_VERSION;
    device->io.name = "held drain";
    device->io.poll_fd = -1;
    device->io.callback = &callbacks;
    device->io.private_data = device;
    return create_sweep_pcm(device->io, name, stream, mode, buffer_bytes, pcmp, [&] { delete device; });
}

SND_PCM_PLUGIN_SYMBOL(held_drain)
}
