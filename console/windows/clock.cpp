// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The clock edge on Windows: the performance counter, and waits on a waitable
// timer, a high-resolution one where Windows has it (10 1803 on), since
// Sleep keeps to the system's tick of up to 15.6 ms.
#include "console/edges/clock.h"

#include <windows.h>

namespace console {

namespace {

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which Debian 12's mingw-w64 headers lack.
constexpr DWORD high_resolution_timer = 0x00000002;

HANDLE wait_timer() {
    static const HANDLE timer = [] {
        const HANDLE precise = CreateWaitableTimerExW(nullptr, nullptr, high_resolution_timer, TIMER_ALL_ACCESS);
        return precise != nullptr ? precise : CreateWaitableTimerW(nullptr, TRUE, nullptr);
    }();
    return timer;
}

}  // namespace

std::chrono::nanoseconds monotonic_now() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER ticks_per_second{};
        QueryPerformanceFrequency(&ticks_per_second);
        return ticks_per_second.QuadPart;
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    // Whole seconds and the rest apart, so that the product cannot overflow.
    const LONGLONG seconds = now.QuadPart / frequency;
    const LONGLONG rest = now.QuadPart % frequency;
    return std::chrono::seconds(seconds) + std::chrono::nanoseconds(rest * 1'000'000'000 / frequency);
}

void sleep_until(std::chrono::nanoseconds deadline) {
    for (;;) {
        const std::chrono::nanoseconds left = deadline - monotonic_now();
        if (left <= std::chrono::nanoseconds::zero()) {
            return;
        }
        // Relative due times are negative, in units of 100 ns.
        LARGE_INTEGER due{};
        due.QuadPart = -((left.count() + 99) / 100);
        if (SetWaitableTimer(wait_timer(), &due, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(wait_timer(), INFINITE);
        } else {
            Sleep(static_cast<DWORD>(left.count() / 1'000'000 + 1));
        }
    }
}

}  // namespace console
