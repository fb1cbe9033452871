// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// One question of the quiz.
#pragma once

#include <cstdint>

#include "console/core/counted_string.h"

struct Question {
    std::int16_t number;
    console::counted_string text;
    console::counted_string option1;
    console::counted_string option2;
    console::counted_string option3;
    char key;  // '1', '2' or '3': the place of the right option
};
