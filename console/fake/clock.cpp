// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The clock edge on the fake platform: the virtual clock, which a wait moves
// on at once to its deadline and the wake-up latency after it.
#include "console/clock.h"

#include "console/fake/state.h"

namespace console {

std::chrono::nanoseconds monotonic_now() { return fake::state().clock; }

void sleep_until(std::chrono::nanoseconds deadline) {
    fake::State& state = fake::state();
    if (deadline > state.clock) {
        state.clock = deadline + state.setup.wake_up_latency;
    }
}

}  // namespace console
