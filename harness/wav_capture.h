// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The WAV files that ALSA's file plugin captures what a program plays into, read back.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/read_file.h"

struct Capture {
    unsigned sample_rate_hz = 0;
    unsigned channels = 0;
    unsigned bits_per_sample = 0;
    std::vector<std::int16_t> samples;
};

namespace wav_detail {
inline std::uint32_t little_endian(const std::string& bytes, std::size_t offset, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
    }
    return value;
}
}  // namespace wav_detail

// The format and the samples of a WAV file: RIFF chunks, "fmt " then "data".
inline Capture read_capture(const std::filesystem::path& path) {
    const std::string bytes = read_file(path);
    Capture capture;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        ADD_FAILURE() << path << " is not a WAV file";
        return capture;
    }
    for (std::size_t offset = 12; offset + 8 <= bytes.size();) {
        const std::string id = bytes.substr(offset, 4);
        const std::size_t size = wav_detail::little_endian(bytes, offset + 4, 4);
        const std::size_t body = offset + 8;
        if (id == "fmt ") {
            capture.channels = wav_detail::little_endian(bytes, body + 2, 2);
            capture.sample_rate_hz = wav_detail::little_endian(bytes, body + 4, 4);
            capture.bits_per_sample = wav_detail::little_endian(bytes, body + 14, 2);
        } else if (id == "data") {
            // Everything captured, whatever the header says of its length.
            capture.samples.resize((bytes.size() - body) / 2);
            std::memcpy(capture.samples.data(), bytes.data() + body, capture.samples.size() * 2);
            break;
        }
        offset = body + size;
    }
    return capture;
}
