// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// What the POSIX terminal edge gives the other POSIX edges: its writes are
// collected until the program waits, and a wait of theirs (the clock's sleep)
// writes them first.
#pragma once

namespace console {

// Writes what terminal_write has collected, as terminal_write itself would.
void write_collected_output();

}  // namespace console
