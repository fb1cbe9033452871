// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Holds a sweep inside its first tone: the sound library reads its
// configuration from this pipe when the first tone opens the device, and
// cannot go on before the pipe is closed. What is done meanwhile happens
// during the sweep, however fast the sweep is.
#pragma once

#include <string>

#include "harness/temp_directory.h"

class SoundConfigPipe {
public:
    SoundConfigPipe();
    ~SoundConfigPipe() { release(); }

    SoundConfigPipe(const SoundConfigPipe&) = delete;
    SoundConfigPipe& operator=(const SoundConfigPipe&) = delete;

    // For ALSA_CONFIG_PATH.
    const std::string& path() const { return path_; }

    // Waits until the program opens the pipe, then hands it the whole
    // configuration, which the library reads to its end only once the pipe closes.
    bool hold_program(const std::string& config);
    void release();

private:
    TempDirectory directory_{"sound-config"};
    std::string path_;
    int fd_ = -1;
};
