// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A terminal emulator (libvterm) that test output is fed into, read back cell by cell.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

// The bytes of the UTF-8 character that `lead` starts: 1 for ASCII, and for a byte that starts none.
inline std::size_t utf8_length(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

struct ScreenCell {
    std::string glyph = " ";  // UTF-8; a blank for an empty cell
    int foreground = -1;      // palette index 0-15; -1 for the terminal's default
    int background = -1;      // the same for the background
    bool blink = false;

    bool operator==(const ScreenCell&) const = default;
};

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
