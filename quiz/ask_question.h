// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Asks one question: shows it, reads one key, judges it and shows the score.
#pragma once

#include <cstdint>

#include "console/core/counted_string.h"

// Right answers so far; the main sequence sets it to 0 before the first question.
extern std::int16_t score;
// The key read for the latest question, as read_key gave it.
extern std::uint8_t last_key;

void ask_question(std::int16_t number, console::counted_string text, console::counted_string option1,
                  console::counted_string option2, console::counted_string option3, char key);
