// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The screen edge on Windows: the console's own calls, not VT sequences (a
// console may take them, but not every one draws them): the PC's attribute
// byte through SetConsoleTextAttribute, code page 437's glyphs through
// WriteConsoleW, clearing through FillConsoleOutput*. Console attributes
// cannot blink, so the cells written blinking are shown and hidden by a
// thread of their own at the PC's period. Output that is not a console gets
// the plain text, as the other builds write it.
#include <windows.h>

#include <array>
#include <cstddef>
#include <optional>

#include "console/core/byte_buffer.h"
#include "console/core/control_bytes.h"
#include "console/core/cp437.h"
#include "console/core/screen_writer.h"
#include "console/edges/screen.h"
#include "console/edges/terminal.h"

namespace console {

namespace {

using namespace control_bytes;

// The PC's attribute byte: foreground in bits 0-3, background in 4-6, as the console's.
constexpr WORD light_grey = 7;
constexpr std::size_t blinking_cell_capacity = 256;

struct BlinkingCell {
    COORD position;
    WORD attribute;
};

// What a text writes, as UTF-16 code units; each glyph of code page 437 is one.
struct WideText {
    std::array<WCHAR, 256> units{};
    DWORD count = 0;
};

struct ConsoleScreenState {
    HANDLE output = INVALID_HANDLE_VALUE;
    ScreenKind kind = ScreenKind::plain;
    std::optional<ScreenWriter> plain_writer;  // output that is not a console
    ByteBuffer pending;                        // its bytes not yet shown
    WORD attribute = light_grey;               // what the next text is written in
    WORD default_attribute = light_grey;       // what a clear paints with
    bool blink = false;
    // The blinking cells, kept where they are as the screen scrolls; shared with the blink thread.
    SRWLOCK lock = SRWLOCK_INIT;
    std::array<BlinkingCell, blinking_cell_capacity> blinking{};
    std::size_t blinking_count = 0;
    bool blinking_hidden = false;
    HANDLE blink_thread = nullptr;
    HANDLE blink_stop = nullptr;
};
ConsoleScreenState screen;

bool is_console() { return screen.kind != ScreenKind::plain; }

// Hidden: the cell's foreground is its background, as on a PC in the off half of the blink.
WORD hidden(WORD attribute) { return static_cast<WORD>((attribute & 0xF0) | ((attribute >> 4) & 0x0F)); }

void paint_blinking(bool hide) {
    for (std::size_t i = 0; i < screen.blinking_count; ++i) {
        const BlinkingCell& cell = screen.blinking[i];
        const WORD attribute = hide ? hidden(cell.attribute) : cell.attribute;
        DWORD painted = 0;
        WriteConsoleOutputAttribute(screen.output, &attribute, 1, cell.position, &painted);
    }
    screen.blinking_hidden = hide;
}

DWORD WINAPI blink_loop(void*) {
    while (WaitForSingleObject(screen.blink_stop, pc_blink_period_ms / 2) == WAIT_TIMEOUT) {
        AcquireSRWLockExclusive(&screen.lock);
        paint_blinking(!screen.blinking_hidden);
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
    paint_blinking(false);
}

// The screen moved up a row: so do the blinking cells; those above the top are gone.
void scroll_blinking() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < screen.blinking_count; ++i) {
        BlinkingCell cell = screen.blinking[i];
        if (cell.position.Y > 0) {
            --cell.position.Y;
            screen.blinking[kept++] = cell;
        }
    }
    screen.blinking_count = kept;
}

// Writes the text at the cursor, following the cursor as the console moves it
// (wrapping at the last column, scrolling at the last row) to keep the
// blinking cells where their glyphs are; under the lock, so that the blink
// thread paints no cell between the scroll and its following.
void write_console(const WideText& text) {
    AcquireSRWLockExclusive(&screen.lock);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen.output, &info);
    COORD cursor = info.dwCursorPosition;
    const SHORT last_row = static_cast<SHORT>(info.dwSize.Y - 1);
    const auto next_row = [&] {
        if (cursor.Y == last_row) {
            scroll_blinking();
        } else {
            ++cursor.Y;
        }
    };
    for (DWORD i = 0; i < text.count; ++i) {
        const WCHAR unit = text.units[i];
        if (unit == line_feed) {
            cursor.X = 0;
            next_row();
        } else if (unit == carriage_return) {
            cursor.X = 0;
        } else if (unit == backspace) {
            cursor.X = static_cast<SHORT>(cursor.X > 0 ? cursor.X - 1 : 0);
        } else if (unit != bell) {
            if (screen.blink && screen.blinking_count < blinking_cell_capacity) {
                screen.blinking[screen.blinking_count++] = BlinkingCell{cursor, screen.attribute};
            }
            if (++cursor.X == info.dwSize.X) {
                cursor.X = 0;
                next_row();
            }
        }
    }
    if (screen.kind == ScreenKind::color) {
        SetConsoleTextAttribute(screen.output, screen.attribute);
    }
    DWORD written = 0;
    WriteConsoleW(screen.output, text.units.data(), text.count, &written, nullptr);
    // The cells just written are shown; in the off half of the blink they are hidden too.
    if (screen.blinking_hidden) {
        paint_blinking(true);
    }
    ReleaseSRWLockExclusive(&screen.lock);
    if (screen.blink && screen.kind == ScreenKind::color) {
        start_blinking();
    }
}

}  // namespace

void screen_start(ScreenKind kind, ScreenDialect dialect, int width_columns, const Charset& charset) {
    screen.output = GetStdHandle(STD_OUTPUT_HANDLE);
    screen.kind = kind;
    if (!is_console()) {
        screen.plain_writer.emplace(kind, dialect, width_columns, charset);
        return;
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen.output, &info);
    // A monochrome screen keeps the user's colours throughout.
    screen.default_attribute = kind == ScreenKind::color ? light_grey : info.wAttributes;
    screen.attribute = screen.default_attribute;
}

void screen_set_width(int width_columns) {
    if (screen.plain_writer) {
        screen.plain_writer->set_width(width_columns);
    }
}

void screen_set_color(std::uint8_t color) {
    if (screen.plain_writer) {
        screen.plain_writer->set_color(color);
        return;
    }
    if (screen.kind == ScreenKind::color) {
        screen.attribute = static_cast<WORD>(color & 0x0F);  // on black
        screen.blink = color > 15;
    }
}

// The black background is the clear's own; the attributes come back in terminal_restore.
void screen_enter_modes() {}

void screen_reenter_modes() {}

void screen_leave_modes() {
    if (is_console()) {
        AcquireSRWLockExclusive(&screen.lock);
        stop_blinking();
        ReleaseSRWLockExclusive(&screen.lock);
    }
}

void screen_clear() {
    if (screen.plain_writer) {
        screen.plain_writer->clear(screen.pending);
        return;
    }
    AcquireSRWLockExclusive(&screen.lock);
    screen.blinking_count = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen.output, &info);
    const COORD top_left{0, info.srWindow.Top};
    const DWORD cells =
        static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.srWindow.Bottom - info.srWindow.Top + 1);
    DWORD filled = 0;
    FillConsoleOutputCharacterW(screen.output, L' ', cells, top_left, &filled);
    FillConsoleOutputAttribute(screen.output, screen.default_attribute, cells, top_left, &filled);
    SetConsoleCursorPosition(screen.output, top_left);
    ReleaseSRWLockExclusive(&screen.lock);
}

void screen_text(std::string_view cp437_bytes) {
    if (screen.plain_writer) {
        screen.plain_writer->text(cp437_bytes, screen.pending);
        return;
    }
    WideText text;
    for (const char byte : cp437_bytes) {
        const auto code = static_cast<std::uint8_t>(byte);
        const bool control = code == bell || code == backspace || code == line_feed || code == carriage_return;
        text.units[text.count++] = control ? static_cast<WCHAR>(code) : static_cast<WCHAR>(cp437_glyphs[code]);
        if (text.count == text.units.size()) {
            write_console(text);
            text.count = 0;
        }
    }
    if (text.count > 0) {
        write_console(text);
    }
}

void screen_line_end() {
    if (screen.plain_writer) {
        screen.plain_writer->line_end(screen.pending);
        return;
    }
    WideText text;
    text.units[text.count++] = carriage_return;
    text.units[text.count++] = line_feed;
    write_console(text);
}

void screen_show() {
    if (screen.pending.size() > 0) {
        terminal_write(screen.pending.view());
    }
    screen.pending.clear();
}

}  // namespace console
