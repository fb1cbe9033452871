// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The clock edge: a monotonic clock and waits on it, shared by the terminal's
// timeouts and the speaker's delays.
// What every platform keeps; how one keeps it is said in its own clock.cpp.
#pragma once

#include <chrono>

namespace console {

// Time since an arbitrary start; it never goes back.
std::chrono::nanoseconds monotonic_now();

// Returns once monotonic_now() has reached the deadline, not before; a break
// does not cut the wait short.
void sleep_until(std::chrono::nanoseconds deadline);

}  // namespace console
