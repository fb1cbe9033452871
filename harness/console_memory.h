// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A Linux virtual console's screen, read from its screen memory (/dev/vcsuN, /dev/vcsaN) as the harness's cells.
#pragma once

#include <filesystem>
#include <vector>

#include "harness/screen_cell.h"

// The screen's rows: each cell's character from `characters` (a vcsu node)
// and its colours and blink from the attribute byte in `attributes` (a vcsa node).
std::vector<ScreenRow> read_console_memory(const std::filesystem::path& characters,
                                           const std::filesystem::path& attributes);
