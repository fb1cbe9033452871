// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A playback device for the tests that stops, as an ALSA plugin (pcm type
// stalled), as a sound card whose clock stopped or a network sink that went
// away does: with `stall writes` it plays nothing, so that once its small
// buffer is full no write finds room; with `stall drain` it takes every
// write (its buffer holds more than a sweep) and its drain never ends. Its
// poll descriptor is never ready. Its record file (the config's `record`) gets
// "full" when the buffer has filled, "asked" once the program has asked three
// times more for room, and "draining" when a drain first waits, so that a test
// knows the program is held by the device.
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "console/edges/audio_device.h"
#include "tests/sweep_pcm_plugin.h"

namespace {

// A blocking wait that no signal interrupts ends in failure, rather than hanging the test.
constexpr std::time_t blocking_wait_limit_s = 60;
constexpr unsigned rate_hz = console::preferred_sample_rate_hz;
// 10 ms, the programs' own choice, which a sweep fills; one second, which none does.
constexpr unsigned small_buffer_bytes = rate_hz / 100 * sizeof(std::int16_t);
constexpr unsigned large_buffer_bytes = rate_hz * sizeof(std::int16_t);

struct StalledDevice {
    snd_pcm_ioplug_t io{};
    std::string record_path;
    bool stalls_writes = false;
    int never_ready[2] = {-1, -1};  // a pipe nothing is written to: the read end is the poll descriptor
    snd_pcm_uframes_t queued = 0;
    bool full_recorded = false;
    int asks_since_full = 0;
    bool draining_recorded = false;

    void record(const std::string& line) const { std::ofstream(record_path, std::ios::app) << line << '\n'; }
};

StalledDevice& device_of(snd_pcm_ioplug_t* io) { return *static_cast<StalledDevice*>(io->private_data); }

int do_nothing(snd_pcm_ioplug_t*) { return 0; }

// Nothing is ever played. Each look at the position is a program asking how much room there is.
snd_pcm_sframes_t position(snd_pcm_ioplug_t* io) {
    StalledDevice& device = device_of(io);
    if (device.full_recorded && ++device.asks_since_full == 3) {
        device.record("asked");
    }
    return 0;
}

snd_pcm_sframes_t queue(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t*, snd_pcm_uframes_t,
                        snd_pcm_uframes_t size) {
    StalledDevice& device = device_of(io);
    device.queued += size;
    if (device.stalls_writes && device.queued >= io->buffer_size && !device.full_recorded) {
        device.full_recorded = true;
        device.record("full");
    }
    return static_cast<snd_pcm_sframes_t>(size);
}

int prepare(snd_pcm_ioplug_t* io) {
    device_of(io).queued = 0;
    return 0;
}

// Never ends: in non-blocking mode it says so at once, as a kernel device's
// drain does; blocking, it waits until a signal interrupts it.
int drain(snd_pcm_ioplug_t* io) {
    StalledDevice& device = device_of(io);
    if (!device.draining_recorded) {
        device.draining_recorded = true;
        device.record("draining");
    }
    if (io->nonblock) {
        return -EAGAIN;
    }
    const timespec limit{blocking_wait_limit_s, 0};
    return ppoll(nullptr, 0, &limit, nullptr) < 0 && errno == EINTR ? -EINTR : -EIO;
}

int close_device(snd_pcm_ioplug_t* io) {
    StalledDevice* device = &device_of(io);
    close(device->never_ready[0]);
    close(device->never_ready[1]);
    delete device;
    return 0;
}

snd_pcm_ioplug_callback_t stalled_callbacks() {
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
const snd_pcm_ioplug_callback_t callbacks = stalled_callbacks();

}  // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(stalled) {
    (void)root;
    const char* record_path = nullptr;
    const char* stall = nullptr;
    const int read = read_string_fields(conf, "stalled", [&](const char* id, const char* value) {
        if (std::strcmp(id, "record") == 0) {
            record_path = value;
        } else if (std::strcmp(id, "stall") == 0 &&
                   (std::strcmp(value, "writes") == 0 || std::strcmp(value, "drain") == 0)) {
            stall = value;
        } else {
            return false;
        }
        return true;
    });
    if (read < 0) {
        return read;
    }
    if (record_path == nullptr || stall == nullptr || stream != SND_PCM_STREAM_PLAYBACK) {
        SNDERR("stalled: plays only, and needs a record file and what stalls");
        return -EINVAL;
    }

    auto* device = new StalledDevice;
    device->record_path = record_path;
    device->stalls_writes = std::strcmp(stall, "writes") == 0;
    if (pipe(device->never_ready) != 0) {
        delete device;
        return -errno;
    }
    device->io.version = SND_PCM_IOPLUG_VERSION;
    device->io.name = "stalled";
    device->io.poll_fd = device->never_ready[0];
    device->io.poll_events = POLLIN;
    device->io.callback = &callbacks;
    device->io.private_data = device;
    return create_sweep_pcm(device->io, name, stream, mode,
                            device->stalls_writes ? small_buffer_bytes : large_buffer_bytes, pcmp, [&] {
                                close(device->never_ready[0]);
                                close(device->never_ready[1]);
                                delete device;
                            });
}

SND_PCM_PLUGIN_SYMBOL(stalled)
}
