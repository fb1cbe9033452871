// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Each service's state put back as a process starts with it: for the fake
// platform, whose reset starts every test case as a new process would.
#pragma once

namespace console {

void reset_console_state();
void reset_speaker_state();

}  // namespace console
