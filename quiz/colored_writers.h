// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Writers that set the console's colour and write one text or number. The
// colour stays in force afterwards; nothing restores it.
#pragma once

#include <cstdint>

#include "console/console.h"

void write_colored(console::counted_string text, console::text_color color);
void write_line_colored(console::counted_string text, console::text_color color);
void write_number_colored(std::int32_t number, console::text_color color);
void write_number_line_colored(std::int32_t number, console::text_color color);
