// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The terminal edge on Windows: the console's input mode, its key events as
// the PC's keys, and the break from the console's control handler. The input
// mode is saved at start and given back at every ending; the output's modes
// are the screen edge's (screen.cpp). Input that is not a console (a pipe, a
// file) is read as bytes for the key decoder.
#include "console/edges/terminal.h"

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "console/core/cp437.h"
#include "console/core/screen_size.h"
#include "console/edges/clock.h"

namespace console {

namespace {

constexpr DWORD records_per_read = 64;
constexpr char32_t replacement = U'?';
// The control key's character in a console that hands Ctrl+C over as a key.
constexpr WCHAR ctrl_c_character = 3;
// A pipe is looked at this often while it has nothing, so that a break or a timeout ends the wait.
constexpr DWORD pipe_poll_ms = 10;
// The BIOS gives F11 and F12, which the first PC keyboards lacked, codes of their own.
constexpr WORD f11_scan_code = 0x57;
constexpr WORD f12_scan_code = 0x58;
constexpr std::uint8_t bios_f11_code = 133;
constexpr std::uint8_t bios_f12_code = 134;
// The keys of the top row, 1 to 0, - and =; with Alt the BIOS gives their scan
// codes plus 118 (Alt+1 120 ... Alt+= 131), since those codes already name other keys.
constexpr WORD first_top_row_scan_code = 0x02;
constexpr WORD last_top_row_scan_code = 0x0D;
constexpr std::uint8_t bios_alt_top_row_offset = 118;

// All the edge's state; the control handler, on a thread of its own, only sets
// the break and signals its event.
struct ConsoleInputState {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    bool input_is_console = false;
    bool output_is_console = false;
    DWORD saved_input_mode = 0;
    bool modes_set = false;
    bool output_gone = false;  // a write failed for good: later bytes are dropped
    volatile LONG break_flag = 0;
    HANDLE break_event = nullptr;  // set with the flag, so that a wait for keys ends
};
ConsoleInputState console_input;

void request_break() {
    InterlockedExchange(&console_input.break_flag, 1);
    SetEvent(console_input.break_event);
}

// Ctrl+C, Ctrl+Break and the closing of the console's window are a break.
// Windows ends the process when the handler of a closing returns, so that
// handler waits: the main thread ends the process once the console is given back.
BOOL WINAPI on_control(DWORD control) {
    request_break();
    if (control == CTRL_CLOSE_EVENT || control == CTRL_LOGOFF_EVENT || control == CTRL_SHUTDOWN_EVENT) {
        Sleep(INFINITE);
    }
    return TRUE;
}

// The cursor and editing keys and F1-F12, which give 0 and a scan code.
bool is_extended_key(WORD virtual_key) {
    return (virtual_key >= VK_PRIOR && virtual_key <= VK_DOWN) || virtual_key == VK_INSERT ||
           virtual_key == VK_DELETE || (virtual_key >= VK_F1 && virtual_key <= VK_F12);
}

std::uint8_t bios_scan_code(WORD scan_code) {
    if (scan_code == f11_scan_code) {
        return bios_f11_code;
    }
    if (scan_code == f12_scan_code) {
        return bios_f12_code;
    }
    return static_cast<std::uint8_t>(scan_code);
}

std::uint8_t cp437_of(char32_t character) { return cp437_from_unicode(character).value_or(replacement); }

// A key pressed, as the PC's keyboard gives it; nothing for a key that gives
// no character (Shift, Ctrl, ...). Esc is told by its virtual key: under wine its character is 0.
std::optional<Key> pc_key(const KEY_EVENT_RECORD& event) {
    const DWORD modifiers = event.dwControlKeyState;
    const bool alt = (modifiers & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    const bool ctrl = (modifiers & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    const WORD virtual_key = event.wVirtualKeyCode;
    const WCHAR character = event.uChar.UnicodeChar;
    if (virtual_key == VK_ESCAPE) {
        return Key{27, 0};
    }
    if (is_extended_key(virtual_key)) {
        return Key{0, bios_scan_code(event.wVirtualScanCode)};
    }
    // Alt with a letter gives its key's scan code, with a key of the top row
    // the BIOS's code for it; Ctrl with Alt is AltGr, which types characters.
    const WORD scan_code = event.wVirtualScanCode;
    if (alt && !ctrl && virtual_key >= 'A' && virtual_key <= 'Z') {
        return Key{0, static_cast<std::uint8_t>(scan_code)};
    }
    if (alt && !ctrl && scan_code >= first_top_row_scan_code && scan_code <= last_top_row_scan_code) {
        return Key{0, static_cast<std::uint8_t>(scan_code + bios_alt_top_row_offset)};
    }
    // Ctrl+2 (Ctrl+@), which the console gives with no character: the NUL a
    // terminal sends for it, which the services give as the PC does (0, then 3).
    if (ctrl && !alt && virtual_key == '2') {
        return Key{0, 0};
    }
    if (virtual_key == VK_TAB && (modifiers & SHIFT_PRESSED) != 0) {
        return Key{0, static_cast<std::uint8_t>(event.wVirtualScanCode)};
    }
    if (character == 0) {
        return std::nullopt;
    }
    // Code page 437 has nothing outside the basic plane: a surrogate pair is one '?'.
    if (character >= 0xD800 && character <= 0xDBFF) {
        return std::nullopt;
    }
    return Key{cp437_of(character), 0};
}

// Takes the waiting input records into `typed`; a Ctrl+C handed over as a key is the break.
void take_records(TypedInput& typed) {
    INPUT_RECORD records[records_per_read];
    DWORD count = 0;
    if (!ReadConsoleInputW(console_input.input, records, records_per_read, &count)) {
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown) {
            continue;
        }
        const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
        if (event.uChar.UnicodeChar == ctrl_c_character) {
            request_break();
            return;
        }
        if (const std::optional<Key> key = pc_key(event)) {
            for (WORD repeat = 0; repeat < (event.wRepeatCount > 0 ? event.wRepeatCount : 1); ++repeat) {
                typed.push_key(*key);
            }
        }
    }
}

DWORD wait_ms(std::chrono::nanoseconds deadline, int timeout_ms) {
    if (timeout_ms < 0) {
        return INFINITE;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - monotonic_now()).count();
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

ReadResult read_console(TypedInput& typed, int timeout_ms) {
    const std::chrono::nanoseconds deadline = monotonic_now() + std::chrono::milliseconds(timeout_ms);
    const HANDLE waited[] = {console_input.input, console_input.break_event};
    for (;;) {
        if (break_requested()) {
            return ReadResult::interrupted;
        }
        const DWORD woken = WaitForMultipleObjects(2, waited, FALSE, wait_ms(deadline, timeout_ms));
        if (woken == WAIT_TIMEOUT) {
            return ReadResult::timed_out;
        }
        if (woken != WAIT_OBJECT_0) {
            continue;  // the break: looked at above
        }
        take_records(typed);
        if (break_requested()) {
            return ReadResult::interrupted;
        }
        if (typed.key_count > 0) {
            return ReadResult::keys;
        }
    }
}

// A pipe is polled, since its handle cannot be waited on; a file never waits.
ReadResult read_bytes(TypedInput& typed, int timeout_ms) {
    const std::chrono::nanoseconds deadline = monotonic_now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (break_requested()) {
            return ReadResult::interrupted;
        }
        DWORD available = 0;
        const bool is_pipe = PeekNamedPipe(console_input.input, nullptr, 0, nullptr, &available, nullptr) != 0;
        if (!is_pipe && GetLastError() == ERROR_BROKEN_PIPE) {
            return ReadResult::end_of_input;
        }
        if (is_pipe && available == 0) {
            if (timeout_ms >= 0 && monotonic_now() >= deadline) {
                return ReadResult::timed_out;
            }
            WaitForSingleObject(console_input.break_event, pipe_poll_ms);
            continue;
        }
        char chunk[256];
        DWORD count = 0;
        if (!ReadFile(console_input.input, chunk, sizeof chunk, &count, nullptr) || count == 0) {
            return ReadResult::end_of_input;
        }
        typed.bytes.append(std::string_view(chunk, count));
        return ReadResult::bytes;
    }
}

}  // namespace

TerminalStart terminal_start() {
    console_input.break_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    console_input.input = GetStdHandle(STD_INPUT_HANDLE);
    console_input.output = GetStdHandle(STD_OUTPUT_HANDLE);
    console_input.input_is_console = GetConsoleMode(console_input.input, &console_input.saved_input_mode) != 0;
    DWORD output_mode = 0;
    console_input.output_is_console = GetConsoleMode(console_input.output, &output_mode) != 0;
    SetConsoleCtrlHandler(on_control, TRUE);
    if (console_input.input_is_console) {
        // Keys as they are pressed, unechoed; Ctrl+C stays the console's break
        // (ENABLE_PROCESSED_INPUT); key events, not the sequences of VT input.
        const DWORD raw = (console_input.saved_input_mode | ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS) &
                          ~DWORD{ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT |
                                 ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT | ENABLE_QUICK_EDIT_MODE};
        SetConsoleMode(console_input.input, raw);
    }
    console_input.modes_set = true;
    const char* no_color = std::getenv("NO_COLOR");
    // The console draws with its own calls, which read no TERM and no dialect
    // of sequences. Text that is not a console's is UTF-8, as the other builds write it.
    return {choose_screen_kind(console_input.output_is_console,
                               no_color ? std::optional<std::string_view>(no_color) : std::nullopt),
            ScreenDialect::xterm, Charset(), terminal_width()};
}

void terminal_restore() {
    if (!console_input.modes_set) {
        return;
    }
    console_input.modes_set = false;
    if (console_input.input_is_console) {
        SetConsoleMode(console_input.input, console_input.saved_input_mode);
    }
}

// A console has no job control: nothing asks the program to stop.
void terminal_stop() {}

int terminal_width() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(console_input.output, &info)) {
        return info.srWindow.Right - info.srWindow.Left + 1;
    }
    return pc_screen_columns;
}

// The console wraps its text itself.
bool terminal_resized() { return false; }

bool break_requested() { return InterlockedCompareExchange(&console_input.break_flag, 0, 0) != 0; }

void terminal_write(std::string_view bytes) {
    while (!bytes.empty() && !console_input.output_gone) {
        DWORD written = 0;
        if (!WriteFile(console_input.output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
            console_input.output_gone = true;
            request_break();
            return;
        }
        bytes.remove_prefix(written);
    }
}

ReadResult terminal_read(TypedInput& typed, int timeout_ms, Reading /*reading*/) {
    return console_input.input_is_console ? read_console(typed, timeout_ms) : read_bytes(typed, timeout_ms);
}

void terminal_discard_input() {
    if (console_input.input_is_console) {
        FlushConsoleInputBuffer(console_input.input);
    }
}

}  // namespace console
