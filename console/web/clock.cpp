// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The clock edge in a browser: the page's clock, and waits that return to its event loop.
#include "console/edges/clock.h"

#include <emscripten.h>

// What it does, and its page side: Imports in host_contract.d.ts.
extern "C" {
void web_clock_sleep(double ms);
}

namespace console {

std::chrono::nanoseconds monotonic_now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double, std::milli>(emscripten_get_now()));
}

void sleep_until(std::chrono::nanoseconds deadline) {
    const std::chrono::duration<double, std::milli> left = deadline - monotonic_now();
    if (left.count() > 0) {
        web_clock_sleep(left.count());
    }
}

}  // namespace console
