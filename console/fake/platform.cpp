// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The fake platform's controls for the tests, over the state its edges share.
#include "console/fake/fake_platform.h"

#include "console/fake/state.h"
#include "console/services/service_state.h"

namespace console::fake {

State& platform_state() {
    static State the_state;
    return the_state;
}

Event& record(Event::Kind kind) {
    Event& event = platform_state().events.emplace_back();
    event.kind = kind;
    event.time = platform_state().clock;
    return event;
}

void reset() {
    platform_state() = State();
    reset_console_state();
    reset_speaker_state();
}

void set_up(const Setup& setup) { platform_state().setup = setup; }

nanoseconds now() { return platform_state().clock; }

void type_at(nanoseconds when, std::string_view bytes) {
    platform_state().arrivals.push_back({when, std::string(bytes), {}});
}

void press_at(nanoseconds when, const std::vector<Key>& keys) { platform_state().arrivals.push_back({when, "", keys}); }

void break_at(nanoseconds when) { platform_state().break_time = when; }

void stop_at(nanoseconds when) { platform_state().stop_time = when; }

const std::vector<Event>& events() { return platform_state().events; }

std::string written() {
    std::string all;
    for (const Event& event : platform_state().events) {
        all += event.bytes;
    }
    return all;
}

const std::vector<std::int16_t>& samples() { return platform_state().samples; }

}  // namespace console::fake
