// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The harness's one wait: a condition looked at until it holds or a time limit
// passes, with output read or a pause between two looks.
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

// Looks at `condition` until it holds, calling `between(time_left)` between
// two looks; false when `limit` passes first.
template <typename Condition, typename Between>
bool wait_until(std::chrono::milliseconds limit, Condition&& condition, Between&& between) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero()) {
            return false;
        }
        between(left);
    }
    return true;
}

// How long a test waits for a state before it fails by name: some ten times what the slowest
// such wait takes on a busy machine of two cores, and within CTest's 120 s for a whole case.
// docs/development.md lists it with every other limit.
inline constexpr std::chrono::seconds state_limit{60};

// A `between` for wait_until that sleeps for `interval`, or for the time left when that is shorter.
inline auto sleeping(std::chrono::microseconds interval) {
    return [interval](std::chrono::milliseconds left) {
        std::this_thread::sleep_for(std::min<std::chrono::microseconds>(interval, left));
    };
}
