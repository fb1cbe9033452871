// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Durations as the timespec that Linux's clock calls and waits take: for the
// clock's deadlines and the terminal's read timeouts.
#pragma once

#include <chrono>
#include <ctime>

namespace console {

// A duration not below zero, or a time on the monotonic clock, as a timespec.
inline timespec timespec_of(std::chrono::nanoseconds duration) {
    const auto whole_seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    return {static_cast<time_t>(whole_seconds.count()), static_cast<long>((duration - whole_seconds).count())};
}

}  // namespace console
