// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The libvterm screen behind VtermScreen.
#include "harness/vterm_screen.h"

#include <vterm.h>

#include <algorithm>

#include "console/core/cp437.h"

namespace {

ScreenCell to_screen_cell(const VTermScreenCell& cell) {
    ScreenCell result;
    std::string glyph;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        glyph += console::utf8_of(cell.chars[i]).view();
    }
    if (!glyph.empty()) {
        result.glyph = std::move(glyph);
    }
    if (VTERM_COLOR_IS_INDEXED(&cell.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) {
        result.foreground = pc_colour_of_palette_index(cell.fg.indexed.idx);
    }
    if (VTERM_COLOR_IS_INDEXED(&cell.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) {
        result.background = pc_colour_of_palette_index(cell.bg.indexed.idx);
    }
    result.blink = cell.attrs.blink != 0;
    return result;
}

}  // namespace

VtermScreen::VtermScreen(int rows, int columns, bool utf8)
    : rows_(rows),
      columns_(columns),
      utf8_(utf8),
      terminal_(vterm_new(rows, columns)),
      screen_(vterm_obtain_screen(terminal_)) {
    vterm_set_utf8(terminal_, utf8 ? 1 : 0);
    static VTermScreenCallbacks callbacks{};
    callbacks.sb_pushline = [](int cols, const VTermScreenCell* cells, void* user) {
        return push_scrolled_line(cols, cells, user);
    };
    callbacks.settermprop = [](VTermProp property, VTermValue* value, void* user) {
        return set_property(property, value, user);
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(terminal_); }

// libvterm garbles a UTF-8 character split across two writes, so a cut-off
// character at the end of a chunk waits for the rest.
void VtermScreen::feed(std::string_view bytes) {
    if (!utf8_) {
        vterm_input_write(terminal_, bytes.data(), bytes.size());
        return;
    }
    unfinished_character_.append(bytes);
    std::string_view input = unfinished_character_;
    std::size_t kept_back = 0;
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, input.size()); ++back) {
        const auto byte = static_cast<unsigned char>(input[input.size() - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;  // a continuation byte: look further back for its lead
        }
        if (utf8_length(byte) > back) {
            kept_back = back;
        }
        break;
    }
    input.remove_suffix(kept_back);
    vterm_input_write(terminal_, input.data(), input.size());
    unfinished_character_.erase(0, input.size());
}

int VtermScreen::push_scrolled_line(int columns, const void* cells, void* self) {
    const auto* vterm_cells = static_cast<const VTermScreenCell*>(cells);
    ScreenRow line;
    for (int column = 0; column < columns; ++column) {
        line.push_back(to_screen_cell(vterm_cells[column]));
    }
    static_cast<VtermScreen*>(self)->scrolled_lines_.push_back(::row_text(line));
    return 1;
}

int VtermScreen::set_property(int property, const void* value, void* self) {
    if (property == VTERM_PROP_CURSORVISIBLE) {
        static_cast<VtermScreen*>(self)->cursor_visible_ = static_cast<const VTermValue*>(value)->boolean != 0;
    }
    return 1;
}

void VtermScreen::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(terminal_, rows, columns);
}

ScreenCell VtermScreen::cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return to_screen_cell(cell);
}

ScreenRow VtermScreen::row_cells(int row) const {
    ScreenRow cells;
    for (int column = 0; column < columns_; ++column) {
        cells.push_back(cell(row, column));
    }
    return cells;
}

std::vector<ScreenRow> VtermScreen::screen_rows() const {
    std::vector<ScreenRow> rows;
    for (int row = 0; row < rows_; ++row) {
        rows.push_back(row_cells(row));
    }
    return rows;
}

std::string VtermScreen::row_text(int row) const { return ::row_text(row_cells(row)); }

std::vector<std::string> VtermScreen::all_lines() const {
    std::vector<std::string> lines = scrolled_lines_;
    for (int row = 0; row < rows_; ++row) {
        lines.push_back(row_text(row));
    }
    return lines;
}

std::vector<std::string> VtermScreen::lines_from(const std::string& first) const {
    const std::vector<std::string> lines = all_lines();
    return {std::find(lines.begin(), lines.end(), first), lines.end()};
}

std::string VtermScreen::screen_text() const {
    std::string text;
    for (int row = 0; row < rows_; ++row) {
        text += row_text(row) + "\n";
    }
    return text;
}

ScreenCell VtermScreen::pen() const {
    VTermState* state = vterm_obtain_state(terminal_);
    VTermValue foreground{};
    VTermValue background{};
    VTermValue blink{};
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &foreground);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &background);
    vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
    VTermScreenCell cell{};
    cell.fg = foreground.color;
    cell.bg = background.color;
    cell.attrs.blink = blink.boolean ? 1 : 0;
    return to_screen_cell(cell);
}

int VtermScreen::cursor_row() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position.row;
}

int VtermScreen::cursor_column() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position.col;
}
