// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Holds a sweep inside its first tone through the sound library's configuration, read from a pipe.
#include "harness/sound_config_pipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "harness/wait.h"

SoundConfigPipe::SoundConfigPipe() : path_((directory_.path() / "alsa.conf").string()) { mkfifo(path_.c_str(), 0600); }

bool SoundConfigPipe::hold_program(const std::string& config) {
    using namespace std::chrono_literals;
    const bool opened = wait_until(
        10s,
        [&] {
            // Opening the writing end without waiting fails until the reader is there.
            fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return fd_ >= 0;
        },
        sleeping(100us));
    return opened && write(fd_, config.data(), config.size()) == static_cast<ssize_t>(config.size());
}

void SoundConfigPipe::release() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}
