// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The Windows quiz's idle cost under wine while verdicts blink.
#pragma once

#include <filesystem>

// Prints the figures; says it skipped them when WINDOWS_BIN_DIR names no Windows build.
void bench_windows_blink(const std::filesystem::path& work_dir);
