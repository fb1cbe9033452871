// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The terminal edge in a browser: the page's terminal emulator is the screen
// and its keys the keyboard, through the functions of web_host.js.
#include "console/edges/terminal.h"

#include "console/core/screen_size.h"

// What each does, and its page side: Imports in host_contract.d.ts.
extern "C" {
void web_terminal_write(const char* bytes, unsigned long length);
int web_terminal_take(char* buffer, int capacity);
int web_terminal_wait(int timeout_ms, int line);
int web_break_requested();
void web_terminal_discard_input();
}

namespace console {

namespace {
constexpr int read_chunk_bytes = 256;
}  // namespace

// The page has no terminal modes and no signals: Ctrl+C and Ctrl+Break are the
// break key, and Ctrl+Z is a key like any other, so no read asks to stop. Its
// terminal takes and sends UTF-8.
TerminalStart terminal_start() { return {ScreenKind::color, ScreenDialect::xterm, Charset(), pc_screen_columns}; }

void terminal_restore() {}

void terminal_stop() {}

int terminal_width() { return pc_screen_columns; }

bool terminal_resized() { return false; }

bool break_requested() { return web_break_requested() != 0; }

void terminal_write(std::string_view bytes) { web_terminal_write(bytes.data(), bytes.size()); }

ReadResult terminal_read(TypedInput& typed, int timeout_ms, Reading reading) {
    for (;;) {
        if (break_requested()) {
            return ReadResult::interrupted;
        }
        char chunk[read_chunk_bytes];
        const int count = web_terminal_take(chunk, read_chunk_bytes);
        if (count > 0) {
            typed.bytes.append(std::string_view(chunk, static_cast<std::size_t>(count)));
            return ReadResult::bytes;
        }
        if (web_terminal_wait(timeout_ms, reading == Reading::line ? 1 : 0) == 0) {
            return ReadResult::timed_out;
        }
    }
}

void terminal_discard_input() { web_terminal_discard_input(); }

}  // namespace console
