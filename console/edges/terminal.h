// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The terminal edge: the keyboard, the program's mode and the break the
// console services use; the screen is the screen edge's (screen.h).
// What every platform keeps; how one keeps it is said in its own terminal.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "console/core/byte_buffer.h"
#include "console/core/charset.h"
#include "console/core/key_decoder.h"
#include "console/core/screen_kind.h"

namespace console {

// What the terminal is, decided once for the whole run.
struct TerminalStart {
    ScreenKind screen_kind;        // what the screen can show
    ScreenDialect screen_dialect;  // the sequences it reads, where it takes sequences
    Charset charset;               // in which the terminal shows and sends text
    int width_columns;             // as terminal_width() gives it at start
};

// Sets the program's mode: each key comes as typed, unechoed and at once,
// keys typed ahead are kept, and the break key stays a break. Gives what the
// terminal is.
TerminalStart terminal_start();

// Puts the mode the program found back. Safe to call more than once.
void terminal_restore();

// After terminal_read gave stop_requested: the user's mode while the program
// is stopped, the program's again when it goes on; returns then, and
// terminal_resized() is true once.
void terminal_stop();

// Columns of the screen; the PC's (pc_screen_columns) when it does not say.
int terminal_width();

// True once after each change of the screen's width, or a stop that may have hidden one.
bool terminal_resized();

// The user asked for a break, or the output went away.
bool break_requested();

// Writes all bytes to the output: the screen edge's escape sequences and text
// where the screen takes bytes (vt/screen.cpp), or text where the output is
// not a console; waits for room while the output is full. A platform may
// collect them and write them at the program's next wait (a read, a sleep, a
// stop, the end), where nobody can see the pieces apart. When the output has
// gone away the bytes are dropped and a break is requested. A break ends the
// wait: once one has come, only what the output takes without waiting is
// written, and the rest is dropped.
void terminal_write(std::string_view bytes);

// What one read brings, as the platform gives it: bytes for the key decoder
// from a terminal, or keys as the PC gives them from a console that reports
// key events (there is then no sequence to decode and no lone Esc to wait for).
struct TypedInput {
    static constexpr std::size_t key_capacity = 64;

    ByteBuffer bytes;
    std::array<Key, key_capacity> keys{};
    std::size_t key_count = 0;

    // Keys past the capacity are dropped; a read takes no more than fit.
    void push_key(Key key) {
        if (key_count < key_capacity) {
            keys[key_count++] = key;
        }
    }
    void clear() {
        bytes.clear();
        key_count = 0;
    }
};

// bytes: typed.bytes has bytes; keys: typed.keys has keys.
enum class ReadResult { bytes, keys, timed_out, end_of_input, interrupted, stop_requested };

// What a read is for: one key (read_key) or a line up to Enter (read_line). The
// page tells its user which; a terminal reads both the same way.
enum class Reading { key, line };

// Waits for keyboard input and appends what fits to `typed`; timeout_ms < 0
// waits without limit. A break ends the wait (interrupted), and so does the
// user's asking to stop the program (stop_requested).
ReadResult terminal_read(TypedInput& typed, int timeout_ms, Reading reading);

// Drops keys typed but not yet read.
void terminal_discard_input();

}  // namespace console
