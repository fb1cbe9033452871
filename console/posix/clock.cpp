// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The clock edge on Linux: CLOCK_MONOTONIC, and clock_nanosleep to an
// absolute deadline, taken up again after each signal. A sleep is a wait:
// the terminal's collected output is written before it.
#include "console/edges/clock.h"

#include <cerrno>
#include <ctime>

#include "console/posix/terminal_output.h"
#include "console/posix/timespec.h"

namespace console {

std::chrono::nanoseconds monotonic_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void sleep_until(std::chrono::nanoseconds deadline) {
    write_collected_output();
    const timespec until = timespec_of(deadline);
    // A signal (the break key) only sets a flag; the wait goes on to the deadline.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace console
