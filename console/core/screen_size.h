// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The size of the PC's text screen: the width a terminal is taken to have when
// it says none, and the size of the page's terminal. Pure.
#pragma once

namespace console {

inline constexpr int pc_screen_columns = 80;
inline constexpr int pc_screen_rows = 25;

}  // namespace console
