// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// xterm's dump of its screen (print-everything with printAttributes 2), read as the harness's cells.
#pragma once

#include <string_view>
#include <vector>

#include "harness/screen_cell.h"

// The dump's rows, saved lines first.
std::vector<ScreenRow> parse_xterm_dump(std::string_view dump);
