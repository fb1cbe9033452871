// The terminal edge on the fake platform: keys arrive at their scripted times
// on the virtual clock, a break at its own, and every write is recorded.
#include "console/terminal.h"

#include <algorithm>

#include "console/fake/state.h"

namespace console {

using fake::Event;

void terminal_start() {}

void terminal_enter_screen_modes() {}

void terminal_restore() { fake::record(Event::Kind::restore); }

ScreenKind screen_kind() { return fake::state().setup.screen_kind; }

Charset terminal_charset() { return Charset(); }

int terminal_width() { return fake::state().setup.width_columns; }

bool terminal_resized() { return false; }

bool break_requested() {
    const fake::State& state = fake::state();
    return state.break_time && *state.break_time <= state.clock;
}

void terminal_write(std::string_view bytes) { fake::record(Event::Kind::write).bytes = bytes; }

// Waits on the virtual clock for the next arrival or the break, whichever
// comes first, up to the timeout; with nothing more scripted the keyboard
// input has ended.
ReadResult terminal_read(ByteBuffer& bytes, int timeout_ms, Reading /*reading*/) {
    fake::State& state = fake::state();
    if (break_requested()) {
        return ReadResult::interrupted;
    }
    std::optional<std::chrono::nanoseconds> next;
    if (!state.arrivals.empty()) {
        next = std::max(state.arrivals.front().time, state.clock);
    }
    const bool break_first = state.break_time && (!next || *state.break_time <= *next);
    if (break_first) {
        next = *state.break_time;
    }
    if (timeout_ms >= 0) {
        const std::chrono::nanoseconds deadline = state.clock + std::chrono::milliseconds(timeout_ms);
        if (!next || *next > deadline) {
            state.clock = deadline;
            return ReadResult::timed_out;
        }
    }
    if (!next) {
        return ReadResult::end_of_input;
    }
    state.clock = *next;
    if (break_first) {
        return ReadResult::interrupted;
    }
    bytes.append(state.arrivals.front().bytes);
    state.arrivals.pop_front();
    return ReadResult::bytes;
}

// Drops the keys that have arrived and not been read.
void terminal_discard_input() {
    fake::State& state = fake::state();
    while (!state.arrivals.empty() && state.arrivals.front().time <= state.clock) {
        state.arrivals.pop_front();
    }
    fake::record(Event::Kind::discard_input);
}

}  // namespace console
