// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The console services on any platform's edges: the screen edge's operations,
// keys from the terminal edge (through the key decoder where it gives bytes),
// and every ending in one place.
#include "console/console.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "console/core/byte_buffer.h"
#include "console/core/control_bytes.h"
#include "console/core/key_decoder.h"
#include "console/edges/process.h"
#include "console/edges/screen.h"
#include "console/edges/terminal.h"
#include "console/services/service_state.h"

namespace console {

namespace {

using namespace control_bytes;

constexpr std::size_t read_line_capacity = 126;
// Erasing moves back over a character and blanks it, as the PC's line input does.
constexpr std::string_view erase_one = "\b \b";

// All the console's state in one value, so that a test's reset gives the services as a new process has them.
struct ConsoleState {
    bool screen_modes_held = false;  // entered at the first clear, left at the end
    KeyDecoder key_decoder;
    std::optional<std::uint8_t> pending_scan_code;  // the second code of a function or cursor key
    // Keyboard input read and not yet taken: bytes go to the decoder one at a
    // time as keys are taken, so that it never holds more than one byte's
    // keys; keys the edge gave are taken as they are.
    TypedInput typed;
    std::size_t typed_bytes_decoded = 0;
    std::size_t typed_keys_taken = 0;
};
ConsoleState console_state;

void follow_window_size() {
    if (terminal_resized()) {
        screen_set_width(terminal_width());
    }
}

// The operation, then the user's own screen modes and terminal mode back, in
// one write, and the end.
[[noreturn]] void end_program(std::uint8_t exit_code) {
    if (console_state.screen_modes_held) {
        screen_leave_modes();
    }
    screen_show();
    terminal_restore();
    end_process(exit_code);
}

[[noreturn]] void end_by_break() {
    terminal_discard_input();
    screen_text("^C");
    screen_line_end();
    end_program(255);
}

void act_on_break() {
    if (break_requested()) {
        end_by_break();
    }
}

// Ctrl+Z: the user's own screen modes while stopped, the program's again after.
void stop_program() {
    if (!console_state.screen_modes_held) {
        terminal_stop();
        return;
    }
    screen_leave_modes();
    screen_show();
    terminal_stop();
    screen_reenter_modes();
    screen_show();
}

// Shows the text, then acts on a break.
void write_bytes(std::string_view cp437_bytes, bool with_line_end) {
    follow_window_size();
    screen_text(cp437_bytes);
    if (with_line_end) {
        screen_line_end();
    }
    screen_show();
    act_on_break();
}

Key next_decoded_key(Reading reading) {
    for (;;) {
        if (auto key = console_state.key_decoder.next_key()) {
            return *key;
        }
        if (console_state.typed_bytes_decoded < console_state.typed.bytes.size()) {
            console_state.key_decoder.feed(
                static_cast<std::uint8_t>(console_state.typed.bytes.view()[console_state.typed_bytes_decoded++]));
            continue;
        }
        if (console_state.typed_keys_taken < console_state.typed.key_count) {
            return console_state.typed.keys[console_state.typed_keys_taken++];
        }
        const int timeout_ms = console_state.key_decoder.awaiting_more() ? KeyDecoder::escape_timeout_ms : -1;
        console_state.typed.clear();
        console_state.typed_bytes_decoded = 0;
        console_state.typed_keys_taken = 0;
        switch (terminal_read(console_state.typed, timeout_ms, reading)) {
            case ReadResult::bytes:
            case ReadResult::keys:
                break;
            case ReadResult::timed_out:
                console_state.key_decoder.finish_pending();
                break;
            case ReadResult::stop_requested:
                stop_program();
                break;
            case ReadResult::end_of_input:
                console_state.key_decoder.finish_pending();
                if (auto key = console_state.key_decoder.next_key()) {
                    return *key;
                }
                end_by_break();
            case ReadResult::interrupted:
                end_by_break();
        }
    }
}

}  // namespace

void reset_console_state() { console_state = ConsoleState(); }

void start_console() {
    const TerminalStart terminal = terminal_start();
    screen_start(terminal.screen_kind, terminal.screen_dialect, terminal.width_columns, terminal.charset);
    console_state.key_decoder = KeyDecoder(terminal.charset);
}

void clear_screen() {
    if (!console_state.screen_modes_held) {
        screen_enter_modes();
        console_state.screen_modes_held = true;
    }
    screen_clear();
    screen_show();
}

void set_text_color(text_color color) { screen_set_color(color); }

void write_text(counted_string text) { write_bytes(text.view(), false); }

void write_number(std::int32_t number) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    write_bytes(std::string_view(digits, static_cast<std::size_t>(end - digits)), false);
}

void end_line() { write_bytes({}, true); }

std::uint8_t read_key() {
    act_on_break();
    if (console_state.pending_scan_code) {
        const std::uint8_t scan_code = *console_state.pending_scan_code;
        console_state.pending_scan_code.reset();
        return scan_code;
    }
    const Key key = next_decoded_key(Reading::key);
    if (key.character == 0) {
        console_state.pending_scan_code = key.scan_code != 0 ? key.scan_code : ctrl_2_scan_code;
    }
    return key.character;
}

void read_line() {
    console_state.pending_scan_code.reset();
    std::size_t typed_count = 0;
    for (;;) {
        act_on_break();
        const std::uint8_t character = next_decoded_key(Reading::line).character;
        if (character == carriage_return || character == line_feed) {
            end_line();
            return;
        }
        ByteBuffer echo;
        if (character == backspace && typed_count > 0) {
            echo.append(erase_one);
            --typed_count;
        } else if (character == escape) {
            for (; typed_count > 0; --typed_count) {
                echo.append(erase_one);
            }
        } else if (character >= ' ' && typed_count < read_line_capacity) {
            echo.push_back(static_cast<char>(character));
            ++typed_count;
        }
        write_bytes(echo.view(), false);
    }
}

void exit_program(std::uint8_t exit_code) {
    act_on_break();
    end_program(exit_code);
}

}  // namespace console
