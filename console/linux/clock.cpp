// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The clock edge on Linux: CLOCK_MONOTONIC, and clock_nanosleep to an
// absolute deadline, taken up again after each signal.
#include "console/clock.h"

#include <cerrno>
#include <ctime>

namespace console {

namespace {
constexpr long nanoseconds_per_second = 1000000000L;
}  // namespace

std::chrono::nanoseconds monotonic_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void sleep_until(std::chrono::nanoseconds deadline) {
    const timespec until{static_cast<time_t>(deadline.count() / nanoseconds_per_second),
                         static_cast<long>(deadline.count() % nanoseconds_per_second)};
    // A signal (the break key) only sets a flag; the wait goes on to the deadline.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace console
