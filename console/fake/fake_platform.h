// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The edges of a platform that exists only in tests: a terminal whose keys
// arrive at scripted times and whose writes are recorded, a virtual clock that
// moves only when the services wait, an audio device that records what it is
// given, and a process end that the test catches. Linked in place of posix/ and alsa/,
// it lets the services be tested with no sleeping and no pseudo-terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/key_decoder.h"
#include "console/core/screen_kind.h"
#include "console/core/screen_size.h"
#include "console/edges/audio_device.h"

namespace console::fake {

using std::chrono::nanoseconds;

// Starts afresh, as a new process would: the default setup, the virtual clock
// at its start, nothing typed or recorded, and the services' state as a
// process starts with it. Each test case begins so.
void reset();

// What the platform is like; set before the services start.
struct Setup {
    ScreenKind screen_kind = ScreenKind::color;
    ScreenDialect screen_dialect = ScreenDialect::xterm;
    int width_columns = pc_screen_columns;
    // The audio device's rate; nothing: there is no device.
    std::optional<unsigned> audio_rate_hz = preferred_sample_rate_hz;
    // Virtual time each audio_write takes, as a real device's write does.
    nanoseconds audio_write_cost{0};
    // How late a wait wakes up after its deadline, as a real one does.
    nanoseconds wake_up_latency{0};
};
void set_up(const Setup& setup);

// The virtual clock. It starts at an arbitrary time, as a monotonic clock does.
nanoseconds now();

// Keyboard bytes that arrive together at `when`; a read takes one arrival.
void type_at(nanoseconds when, std::string_view bytes);

// Keys that arrive together at `when`, ready as a console's key events give
// them (no bytes to decode); a read takes as many of one arrival as it holds.
void press_at(nanoseconds when, const std::vector<Key>& keys);

// A break (a signal, as Ctrl+C sends) at `when`.
void break_at(nanoseconds when);

// The user's asking to stop the program (as Ctrl+Z does) at `when`; the
// program goes on at once when it stops.
void stop_at(nanoseconds when);

// What the services did to the edges, in order, at their virtual times.
struct Event {
    enum class Kind { write, restore, stop, discard_input, samples, drain, audio_close, process_end };
    Kind kind;
    nanoseconds time;
    std::string bytes;      // write: what was written
    std::size_t count = 0;  // samples: how many were written
};
const std::vector<Event>& events();

// Every byte written to the terminal, and every sample to the audio device.
std::string written();
const std::vector<std::int16_t>& samples();

// Thrown by end_process once the handlers have run: the test catches it where
// a real process would have ended.
struct ProcessEnded {
    std::uint8_t exit_code;
};

}  // namespace console::fake
