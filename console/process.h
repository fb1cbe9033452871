// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The end of the process: the only part of the exit that talks to the system.
#pragma once

#include <cstdint>

namespace console {

// Has `handler` run when the process ends, before the handlers registered earlier.
void at_process_end(void (*handler)());

// Runs the handlers and ends the process with the exit code.
[[noreturn]] void end_process(std::uint8_t exit_code);

}  // namespace console
