// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The coloured writers, each a colour change and one console write.
#include "quiz/colored_writers.h"

void write_colored(console::counted_string text, console::text_color color) {
    console::set_text_color(color);
    console::write_text(text);
}

void write_line_colored(console::counted_string text, console::text_color color) {
    write_colored(text, color);
    console::end_line();
}

void write_number_colored(std::int32_t number, console::text_color color) {
    console::set_text_color(color);
    console::write_number(number);
}

void write_number_line_colored(std::int32_t number, console::text_color color) {
    write_number_colored(number, color);
    console::end_line();
}
