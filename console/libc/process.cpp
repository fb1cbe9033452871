// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The end of the process on Linux, Windows and in a browser: the C library's exit,
// which runs the handlers registered with atexit (in a browser, the runtime's exit).
#include "console/edges/process.h"

#include <cstdlib>

namespace console {

void at_process_end(void (*handler)()) { std::atexit(handler); }

void end_process(std::uint8_t exit_code) { std::exit(exit_code); }

}  // namespace console
