// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The monotonic clock and waits on it: the only part of the delay that talks to the system.
#pragma once

#include <chrono>

namespace console {

// Time since an arbitrary start that never jumps.
std::chrono::nanoseconds monotonic_now();

// Waits until monotonic_now() reaches the deadline; signals do not cut it short.
void sleep_until(std::chrono::nanoseconds deadline);

}  // namespace console
