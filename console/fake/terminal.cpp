// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The terminal edge on the fake platform: bytes or ready keys arrive at their
// scripted times on the virtual clock, a break and a stop at their own, and
// every write is recorded.
#include "console/edges/terminal.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "console/fake/state.h"

namespace console {

using fake::Event;

TerminalStart terminal_start() {
    const fake::Setup& setup = fake::platform_state().setup;
    return {setup.screen_kind, setup.screen_dialect, Charset(), setup.width_columns};
}

void terminal_restore() { fake::record(Event::Kind::restore); }

// Goes on at once: the virtual clock does not move while stopped.
void terminal_stop() { fake::record(Event::Kind::stop); }

int terminal_width() { return fake::platform_state().setup.width_columns; }

bool terminal_resized() { return false; }

bool break_requested() {
    const fake::State& platform = fake::platform_state();
    return platform.break_time && *platform.break_time <= platform.clock;
}

void terminal_write(std::string_view bytes) { fake::record(Event::Kind::write).bytes = bytes; }

// Waits on the virtual clock for whichever comes first of the next arrival,
// the break and the stop, up to the timeout; with nothing more scripted the
// keyboard input has ended.
ReadResult terminal_read(TypedInput& typed, int timeout_ms, Reading /*reading*/) {
    fake::State& platform = fake::platform_state();
    if (break_requested()) {
        return ReadResult::interrupted;
    }
    ReadResult next_result = ReadResult::bytes;
    std::optional<std::chrono::nanoseconds> next;
    if (!platform.arrivals.empty()) {
        next = platform.arrivals.front().time;
    }
    if (platform.break_time && (!next || *platform.break_time <= *next)) {
        next = platform.break_time;
        next_result = ReadResult::interrupted;
    }
    if (platform.stop_time && (!next || *platform.stop_time <= *next)) {
        next = platform.stop_time;
        next_result = ReadResult::stop_requested;
    }
    if (next) {
        next = std::max(*next, platform.clock);
    }
    if (timeout_ms >= 0) {
        const std::chrono::nanoseconds deadline = platform.clock + std::chrono::milliseconds(timeout_ms);
        if (!next || *next > deadline) {
            platform.clock = deadline;
            return ReadResult::timed_out;
        }
    }
    if (!next) {
        return ReadResult::end_of_input;
    }
    platform.clock = *next;
    if (next_result == ReadResult::stop_requested) {
        platform.stop_time.reset();
    } else if (next_result == ReadResult::bytes && !platform.arrivals.front().keys.empty()) {
        // As many keys as the read holds; the rest wait for the next, as a console's records do.
        std::vector<Key>& keys = platform.arrivals.front().keys;
        const std::size_t taken = std::min(keys.size(), TypedInput::key_capacity - typed.key_count);
        for (std::size_t i = 0; i < taken; ++i) {
            typed.push_key(keys[i]);
        }
        keys.erase(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(taken));
        if (keys.empty()) {
            platform.arrivals.pop_front();
        }
        return ReadResult::keys;
    } else if (next_result == ReadResult::bytes) {
        typed.bytes.append(platform.arrivals.front().bytes);
        platform.arrivals.pop_front();
    }
    return next_result;
}

// Drops the keys that have arrived and not been read.
void terminal_discard_input() {
    fake::State& platform = fake::platform_state();
    while (!platform.arrivals.empty() && platform.arrivals.front().time <= platform.clock) {
        platform.arrivals.pop_front();
    }
    fake::record(Event::Kind::discard_input);
}

}  // namespace console
