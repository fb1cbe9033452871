// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The fake platform's state, shared by its edges: for console/fake/ only.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/fake/fake_platform.h"

namespace console::fake {

// Bytes, or keys ready, that arrive together.
struct Arrival {
    nanoseconds time;
    std::string bytes;
    std::vector<Key> keys;
};

struct State {
    Setup setup;
    nanoseconds clock = std::chrono::seconds(1000);
    std::deque<Arrival> arrivals;
    std::optional<nanoseconds> break_time;
    std::optional<nanoseconds> stop_time;
    std::vector<void (*)()> end_handlers;
    std::vector<Event> events;
    std::vector<std::int16_t> samples;
};

State& platform_state();

// Appends an event at the clock's time; gives it for its details to be filled in.
Event& record(Event::Kind kind);

}  // namespace console::fake
