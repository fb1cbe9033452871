// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// What the tests' ALSA playback plugins (held_drain_pcm.cpp, stalled_pcm.cpp,
// paced_pcm.cpp) share: the sweeps' format, the making of their PCM, and the
// reading of their configuration's fields.
#pragma once

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <cerrno>
#include <cstring>

#include "console/edges/audio_device.h"

// The sweeps' format only: 16-bit mono at the programs' rate, one buffer size.
inline int set_sweep_constraints(snd_pcm_ioplug_t* io, unsigned buffer_bytes) {
    const unsigned access = SND_PCM_ACCESS_RW_INTERLEAVED;
    const unsigned format = SND_PCM_FORMAT_S16;
    const unsigned rate_hz = console::preferred_sample_rate_hz;
    for (const int result : {
             snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, &access),
             snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, &format),
             snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 1),
             snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, rate_hz, rate_hz),
             snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, buffer_bytes, buffer_bytes),
             snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, buffer_bytes / 2),
         }) {
        if (result < 0) {
            return result;
        }
    }
    return 0;
}

// Makes `io`'s PCM as the plugin's entry point was asked (`name`, `stream`, `mode`), in the
// sweeps' format with buffers of `buffer_bytes`, into *pcmp. When it cannot be made, `discard`
// frees the device; once it is, ALSA's close callback does, also on a failure after.
template <typename Discard>
int create_sweep_pcm(snd_pcm_ioplug_t& io, const char* name, snd_pcm_stream_t stream, int mode, unsigned buffer_bytes,
                     snd_pcm_t** pcmp, Discard discard) {
    int error = snd_pcm_ioplug_create(&io, name, stream, mode);
    if (error < 0) {
        discard();
        return error;
    }
    error = set_sweep_constraints(&io, buffer_bytes);
    if (error < 0) {
        snd_pcm_ioplug_delete(&io);
        return error;
    }
    *pcmp = io.pcm;
    return 0;
}

// Reads the plugin's fields past ALSA's own (comment, type, hint): each must be a
// string that `take(id, value)` accepts. 0, or -EINVAL once a field is unknown or bad.
template <typename Take>
int read_string_fields(snd_config_t* conf, const char* plugin, Take take) {
    snd_config_iterator_t i;
    snd_config_iterator_t next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* entry = snd_config_iterator_entry(i);
        const char* id;
        if (snd_config_get_id(entry, &id) < 0) {
            continue;
        }
        if (std::strcmp(id, "comment") == 0 || std::strcmp(id, "type") == 0 || std::strcmp(id, "hint") == 0) {
            continue;
        }
        const char* value;
        if (snd_config_get_string(entry, &value) < 0 || !take(id, value)) {
            SNDERR("%s: unknown or bad field %s", plugin, id);
            return -EINVAL;
        }
    }
    return 0;
}
