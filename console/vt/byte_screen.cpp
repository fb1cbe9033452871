// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The byte screen's one write.
#include "console/vt/byte_screen.h"

#include "console/edges/terminal.h"

namespace console {

void ByteScreen::show() {
    if (pending_.size() > 0) {
        terminal_write(pending_.view());
    }
    pending_.clear();
}

}  // namespace console
