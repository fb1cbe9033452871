// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The process edge: the end of the program, and what runs at it.
// What every platform keeps; how one keeps it is said in its own process.cpp.
#pragma once

#include <cstdint>

namespace console {

// Has `handler` run when the process ends, before the handlers registered earlier.
void at_process_end(void (*handler)());

// Runs the handlers and ends the process with the exit code; does not return.
[[noreturn]] void end_process(std::uint8_t exit_code);

}  // namespace console
