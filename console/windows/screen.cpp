// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The screen edge on Windows: the console's own calls, not VT sequences (a
// console may take them, but not every one draws them): the PC's attribute
// byte through SetConsoleTextAttribute, code page 437's glyphs through
// WriteConsoleW, clearing through FillConsoleOutput*. The operations are
// collected and carried out by screen_show. Console attributes cannot blink,
// so the cells written blinking are shown and hidden by a thread of their own
// at the PC's period. The program's screen modes are the console's output
// mode, its code page and its attributes: saved at start, set on entering and
// given back on leaving. Output that is not a console gets the plain text, as
// the other builds write it (vt/byte_screen.h).
#include <windows.h>

#include <array>
#include <cstddef>
#include <optional>

#include "console/core/control_bytes.h"
#include "console/core/cp437.h"
#include "console/edges/screen.h"
#include "console/vt/byte_screen.h"

namespace console {

namespace {

using namespace control_bytes;

// The PC's attribute byte: foreground in bits 0-3, background in 4-6, as the console's.
constexpr WORD light_grey = 7;
constexpr std::size_t blinking_cell_capacity = 256;
// The console's own drawing, with line ends and wrapping; no VT sequences.
constexpr DWORD program_output_mode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
// Code page 437, so that a raster font too has the PC's glyphs.
constexpr UINT pc_code_page = 437;

struct BlinkingCell {
    COORD position;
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
    // The blinking cells, kept where they are as the screen scrolls; shared with the blink thread.
    SRWLOCK lock = SRWLOCK_INIT;
    std::array<BlinkingCell, blinking_cell_capacity> blinking{};
    std::size_t blinking_count = 0;
    bool blinking_hidden = false;
    HANDLE blink_thread = nullptr;
    HANDLE blink_stop = nullptr;
};
ConsoleScreenState screen;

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
void write_console(const Operation& text) {
    const WCHAR* const units = screen.units.data() + text.first_unit;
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
            if (text.blink && screen.blinking_count < blinking_cell_capacity) {
                screen.blinking[screen.blinking_count++] = BlinkingCell{cursor, text.attribute};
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
    if (screen.blinking_hidden) {
        paint_blinking(true);
    }
}

void clear_console() {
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
        blinking = screen.modes_held && screen.blinking_count > 0;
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

void screen_start(ScreenKind kind, int width_columns, const Charset& charset) {
    screen.output = GetStdHandle(STD_OUTPUT_HANDLE);
    screen.kind = kind;
    if (kind == ScreenKind::plain) {
        screen.redirected.emplace(kind, width_columns, charset);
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
