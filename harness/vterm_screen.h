// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A terminal emulator (libvterm) that test output is fed into, read back cell by cell in the PC's colours.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "harness/screen_cell.h"

struct VTerm;
struct VTermScreen;

class VtermScreen {
public:
    // A UTF-8 terminal, or with `utf8` false an 8-bit one, which takes bytes
    // 0x80-0x9F for C1 controls and shows the others in Latin-1.
    VtermScreen(int rows, int columns, bool utf8 = true);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes);
    // A new size for what is fed from now on; the rows on the screen stay as they are.
    void resize(int rows, int columns);

    int rows() const { return rows_; }
    ScreenCell cell(int row, int column) const;
    // Every row's cells, top to bottom.
    std::vector<ScreenRow> screen_rows() const;
    // The row's glyphs with trailing blanks removed.
    std::string row_text(int row) const;
    // Every line that scrolled off the top, oldest first, then the screen's rows.
    std::vector<std::string> all_lines() const;
    // all_lines() from the first that is `first` on; none when no line is.
    std::vector<std::string> lines_from(const std::string& first) const;
    std::string screen_text() const;
    // The colours and blink that text written now gets; its glyph a blank.
    ScreenCell pen() const;
    int cursor_row() const;
    int cursor_column() const;
    // Shown (DECTCEM): a program that hides the cursor while it redraws, as
    // Emacs does, has finished drawing when it shows it again.
    bool cursor_visible() const { return cursor_visible_; }

private:
    ScreenRow row_cells(int row) const;
    static int push_scrolled_line(int columns, const void* cells, void* self);
    static int set_property(int property, const void* value, void* self);

    int rows_;
    int columns_;
    bool utf8_;
    VTerm* terminal_;
    VTermScreen* screen_;
    std::vector<std::string> scrolled_lines_;
    std::string unfinished_character_;
    bool cursor_visible_ = true;
};
