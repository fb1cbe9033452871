// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The clock edge on the fake platform: the virtual clock, which a wait moves
// on at once to its deadline and the wake-up latency after it.
#include "console/edges/clock.h"

#include "console/fake/state.h"

namespace console {

std::chrono::nanoseconds monotonic_now() { return fake::platform_state().clock; }

void sleep_until(std::chrono::nanoseconds deadline) {
    fake::State& platform = fake::platform_state();
    if (deadline > platform.clock) {
        platform.clock = deadline + platform.setup.wake_up_latency;
    }
}

}  // namespace console
