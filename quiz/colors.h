// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The quiz's colours, as numbers of the PC's 16 colours for console::set_text_color (132: red, blinking).
#pragma once

#include "console/console.h"

constexpr console::text_color blue = 1;
constexpr console::text_color green = 2;
constexpr console::text_color light_blue = 9;
constexpr console::text_color light_green = 10;
constexpr console::text_color light_cyan = 11;
constexpr console::text_color yellow = 14;
constexpr console::text_color white = 15;
constexpr console::text_color blinking_red = 132;
