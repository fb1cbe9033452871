// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The screen edge on Windows: the console's own calls, not VT sequences (a
// console may take them, but not every one draws them): the PC's attribute
// byte through SetConsoleTextAttribute, code page 437's glyphs through
// WriteConsoleW, clearing through FillConsoleOutput*. The operations are
// collected and carried out by screen_show. Console attributes cannot blink,
// so the runs of cells written blinking are kept, wherever they are in the
// console's buffer, and a thread of their own shows and hides those in the
// window at the PC's period: a buffer many rows taller than its window (as
// conhost's 9001) costs nothing for the rows out of sight. The program's
// screen modes are the console's output mode, its code page and its
// attributes: saved at start, set on entering and given back on leaving.
// Output that is not a console gets the plain text, as the other builds write
// it (vt/byte_screen.h).
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "console/core/control_bytes.h"
#include "console/core/cp437.h"
#include "console/edges/screen.h"
#include "console/vt/byte_screen.h"

namespace console {

namespace {

using namespace control_bytes;

// The PC's attribute byte: foreground in bits 0-3, background in 4-6, as the console's.
constexpr WORD light_grey = 7;
// The console's own drawing, with line ends and wrapping; no VT sequences.
constexpr DWORD program_output_mode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
// Code page 437, so that a raster font too has the PC's glyphs.
constexpr UINT pc_code_page = 437;

// Cells written blinking side by side on one row of the buffer, in one attribute.
struct BlinkingRun {
    COORD start;
    SHORT length;
    WORD attribute;
};

// One operation collected for screen_show; a text's UTF-16 code units (each
// glyph of code page 437 is one) lie in the pending units.
struct Operation {
    enum class Kind { text, clear, enter_modes, leave_modes };
    Kind kind;
    WORD attribute = 0;
    bool blink = false;
    std::size_t first_unit = 0;
    std::size_t unit_count = 0;
};

// What the console was like before the program's modes.
struct SavedConsole {
    DWORD output_mode = 0;
    WORD attributes = 0;
    UINT code_page = 0;
};

struct ConsoleScreenState {
    HANDLE output = INVALID_HANDLE_VALUE;
    ScreenKind kind = ScreenKind::plain;
    std::optional<ByteScreen> redirected;  // output that is not a console
    SavedConsole saved;
    bool modes_held = false;              // the program's modes are in force
    WORD attribute = light_grey;          // what the next text is written in
    WORD default_attribute = light_grey;  // what a clear paints with
    bool blink = false;
    // The operations not yet shown: one service call's, with room to spare.
    std::array<Operation, 16> operations{};
    std::size_t operation_count = 0;
    std::array<WCHAR, 1024> units{};
    std::size_t unit_count = 0;
    // The blinking runs, kept where they are as the buffer scrolls; shared with the blink thread.
    SRWLOCK lock = SRWLOCK_INIT;
    std::vector<BlinkingRun> blinking;
    bool blinking_hidden = false;
    HANDLE blink_thread = nullptr;
    HANDLE blink_stop = nullptr;
};
ConsoleScreenState screen;

// Hidden: the cell's foreground is its background, as on a PC in the off half of the blink.
WORD hidden(WORD attribute) { return static_cast<WORD>((attribute & 0xF0) | ((attribute >> 4) & 0x0F)); }

// One console call a run (a piece at a time, for a run wider than the pieces).
void paint_run(const BlinkingRun& run, bool hide) {
    std::array<WORD, 256> attributes;
    attributes.fill(hide ? hidden(run.attribute) : run.attribute);
    const auto length = static_cast<std::size_t>(run.length);
    for (std::size_t painted = 0; painted < length;) {
        const std::size_t count = std::min(length - painted, attributes.size());
        DWORD done = 0;
        WriteConsoleOutputAttribute(
            screen.output, attributes.data(), static_cast<DWORD>(count),
            COORD{static_cast<SHORT>(static_cast<std::size_t>(run.start.X) + painted), run.start.Y}, &done);
        painted += count;
    }
}

// The runs from `first` on whose row lies in rows top to bottom.
void paint_runs(std::size_t first, SHORT top, SHORT bottom, bool hide) {
    for (std::size_t i = first; i < screen.blinking.size(); ++i) {
        const BlinkingRun& run = screen.blinking[i];
        if (run.start.Y >= top && run.start.Y <= bottom) {
            paint_run(run, hide);
        }
    }
}

// Every run, in the window or not: at the end, so that the buffer shows each verdict.
void show_all_blinking() {
    paint_runs(0, 0, SHRT_MAX, false);
    screen.blinking_hidden = false;
}

// The next half of the blink, on the runs in the window.
void blink_window() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen.output, &info);
    screen.blinking_hidden = !screen.blinking_hidden;
    paint_runs(0, info.srWindow.Top, info.srWindow.Bottom, screen.blinking_hidden);
}

DWORD WINAPI blink_loop(void*) {
    while (WaitForSingleObject(screen.blink_stop, pc_blink_period_ms / 2) == WAIT_TIMEOUT) {
        AcquireSRWLockExclusive(&screen.lock);
        blink_window();
        ReleaseSRWLockExclusive(&screen.lock);
    }
    return 0;
}

void start_blinking() {
    if (screen.blink_thread == nullptr) {
        screen.blink_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        screen.blink_thread = CreateThread(nullptr, 0, blink_loop, nullptr, 0, nullptr);
    }
}

// Ends the blinking with every cell shown; under the lock.
void stop_blinking() {
    if (screen.blink_thread != nullptr) {
        SetEvent(screen.blink_stop);
        ReleaseSRWLockExclusive(&screen.lock);
        WaitForSingleObject(screen.blink_thread, INFINITE);
        AcquireSRWLockExclusive(&screen.lock);
        CloseHandle(screen.blink_thread);
        CloseHandle(screen.blink_stop);
        screen.blink_thread = nullptr;
    }
    show_all_blinking();
}

// The buffer moved up a row: so do the blinking runs; those above its top are gone.
void scroll_blinking() {
    for (BlinkingRun& run : screen.blinking) {
        --run.start.Y;
    }
    std::erase_if(screen.blinking, [](const BlinkingRun& run) { return run.start.Y < 0; });
}

// A blinking cell at `cell`: the run it goes on, or one of its own.
void add_blinking(COORD cell, WORD attribute) {
    if (!screen.blinking.empty()) {
        BlinkingRun& last = screen.blinking.back();
        if (last.start.Y == cell.Y && last.start.X + last.length == cell.X && last.attribute == attribute) {
            ++last.length;
            return;
        }
    }
    screen.blinking.push_back(BlinkingRun{cell, 1, attribute});
}

// Writes the text at the cursor, following the cursor as the console moves it
// (wrapping at the last column, scrolling at the last row) to keep the
// blinking runs where their glyphs are; under the lock, so that the blink
// thread paints no cell between the scroll and its following.
void write_console(const Operation& text) {
    const WCHAR* const units = screen.units.data() + text.first_unit;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen.output, &info);
    COORD cursor = info.dwCursorPosition;
    // The runs this text adds or goes on with, from the last one on.
    const std::size_t first_touched = screen.blinking.empty() ? 0 : screen.blinking.size() - 1;
    const SHORT last_row = static_cast<SHORT>(info.dwSize.Y - 1);
    const auto next_row = [&] {
        if (cursor.Y == last_row) {
            scroll_blinking();
        } else {
            ++cursor.Y;
        }
    };
    for (std::size_t i = 0; i < text.unit_count; ++i) {
        const WCHAR unit = units[i];
        if (unit == line_feed) {
            cursor.X = 0;
            next_row();
        } else if (unit == carriage_return) {
            cursor.X = 0;
        } else if (unit == backspace) {
            cursor.X = static_cast<SHORT>(cursor.X > 0 ? cursor.X - 1 : 0);
        } else if (unit != bell) {
            if (text.blink) {
                add_blinking(cursor, text.attribute);
            }
            if (++cursor.X == info.dwSize.X) {
                cursor.X = 0;
                next_row();
            }
        }
    }
    if (screen.modes_held && screen.kind == ScreenKind::color) {
        SetConsoleTextAttribute(screen.output, text.attribute);
    }
    DWORD written = 0;
    WriteConsoleW(screen.output, units, static_cast<DWORD>(text.unit_count), &written, nullptr);
    // The cells just written are shown; in the off half of the blink they are hidden too.
    if (text.blink && screen.blinking_hidden) {
        paint_runs(first_touched, 0, SHRT_MAX, true);
    }
}

// Blanks the window; the runs in it go, those above it stay in the buffer.
void clear_console() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen.output, &info);
    std::erase_if(screen.blinking, [&](const BlinkingRun& run) { return run.start.Y >= info.srWindow.Top; });
    const COORD top_left{0, info.srWindow.Top};
    const DWORD cells =
        static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.srWindow.Bottom - info.srWindow.Top + 1);
    DWORD filled = 0;
    FillConsoleOutputCharacterW(screen.output, L' ', cells, top_left, &filled);
    FillConsoleOutputAttribute(screen.output, screen.default_attribute, cells, top_left, &filled);
    SetConsoleCursorPosition(screen.output, top_left);
}

void enter_console_modes() {
    SetConsoleMode(screen.output, program_output_mode);
    SetConsoleOutputCP(pc_code_page);
    screen.modes_held = true;
}

// The blinking ended with every cell shown, then the console as it was.
void leave_console_modes() {
    stop_blinking();
    SetConsoleTextAttribute(screen.output, screen.saved.attributes);
    SetConsoleOutputCP(screen.saved.code_page);
    SetConsoleMode(screen.output, screen.saved.output_mode);
    screen.modes_held = false;
}

void carry_out(const Operation& operation) {
    switch (operation.kind) {
        case Operation::Kind::text:
            write_console(operation);
            break;
        case Operation::Kind::clear:
            clear_console();
            break;
        case Operation::Kind::enter_modes:
            enter_console_modes();
            break;
        case Operation::Kind::leave_modes:
            leave_console_modes();
            break;
    }
}

// Carries out the operations collected, under the lock, so that the blink
// thread paints no cell between a scroll and its following.
void show_console() {
    bool blinking = false;
    AcquireSRWLockExclusive(&screen.lock);
    for (std::size_t i = 0; i < screen.operation_count; ++i) {
        carry_out(screen.operations[i]);
        blinking = screen.modes_held && !screen.blinking.empty();
    }
    ReleaseSRWLockExclusive(&screen.lock);
    screen.operation_count = 0;
    screen.unit_count = 0;
    if (blinking) {
        start_blinking();
    }
}

// Collects an operation with room for `unit_count` units; shows those before when they leave none.
Operation& collect(Operation::Kind kind, std::size_t unit_count = 0) {
    if (screen.operation_count == screen.operations.size() || screen.units.size() - screen.unit_count < unit_count) {
        show_console();
    }
    Operation& operation = screen.operations[screen.operation_count++];
    operation = Operation{kind, screen.attribute, screen.blink, screen.unit_count, unit_count};
    screen.unit_count += unit_count;
    return operation;
}

void collect_text(std::string_view cp437_bytes) {
    const Operation& text = collect(Operation::Kind::text, cp437_bytes.size());
    WCHAR* units = screen.units.data() + text.first_unit;
    for (const char byte : cp437_bytes) {
        const auto code = static_cast<std::uint8_t>(byte);
        const bool control = code == bell || code == backspace || code == line_feed || code == carriage_return;
        *units++ = control ? static_cast<WCHAR>(code) : static_cast<WCHAR>(cp437_glyphs[code]);
    }
}

}  // namespace

void screen_start(ScreenKind kind, ScreenDialect dialect, int width_columns, const Charset& charset) {
    screen.output = GetStdHandle(STD_OUTPUT_HANDLE);
    screen.kind = kind;
    if (kind == ScreenKind::plain) {
        screen.redirected.emplace(kind, dialect, width_columns, charset);
        return;
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen.output, &info);
    GetConsoleMode(screen.output, &screen.saved.output_mode);
    screen.saved.attributes = info.wAttributes;
    screen.saved.code_page = GetConsoleOutputCP();
    // A monochrome screen keeps the user's colours throughout.
    screen.default_attribute = kind == ScreenKind::color ? light_grey : info.wAttributes;
    screen.attribute = screen.default_attribute;
}

void screen_set_width(int width_columns) {
    if (screen.redirected) {
        screen.redirected->set_width(width_columns);
    }
}

void screen_set_color(std::uint8_t color) {
    if (screen.redirected) {
        screen.redirected->set_color(color);
        return;
    }
    if (screen.kind == ScreenKind::color) {
        screen.attribute = static_cast<WORD>(color & 0x0F);  // on black
        screen.blink = color > 15;
    }
}

// The black background is the clear's own.
void screen_enter_modes() {
    if (screen.redirected) {
        screen.redirected->enter_modes();
        return;
    }
    collect(Operation::Kind::enter_modes);
}

void screen_reenter_modes() {
    if (screen.redirected) {
        screen.redirected->reenter_modes();
        return;
    }
    collect(Operation::Kind::enter_modes);
}

void screen_leave_modes() {
    if (screen.redirected) {
        screen.redirected->leave_modes();
        return;
    }
    collect(Operation::Kind::leave_modes);
}

void screen_clear() {
    if (screen.redirected) {
        screen.redirected->clear();
        return;
    }
    collect(Operation::Kind::clear);
}

void screen_text(std::string_view cp437_bytes) {
    if (screen.redirected) {
        screen.redirected->text(cp437_bytes);
        return;
    }
    // A text longer than the pending units hold goes in pieces.
    while (!cp437_bytes.empty()) {
        const std::string_view piece = cp437_bytes.substr(0, screen.units.size());
        collect_text(piece);
        cp437_bytes.remove_prefix(piece.size());
    }
}

void screen_line_end() {
    if (screen.redirected) {
        screen.redirected->line_end();
        return;
    }
    collect_text("\r\n");
}

void screen_show() {
    if (screen.redirected) {
        screen.redirected->show();
        return;
    }
    show_console();
}

}  // namespace console
