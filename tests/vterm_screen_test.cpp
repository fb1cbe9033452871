// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The test harness's terminal emulator must read output the way a terminal does,
// however the output is cut into reads.
#include "harness/vterm_screen.h"

#include <gtest/gtest.h>

namespace {

TEST(VtermScreen, CharacterSplitAcrossReadsIsOneGlyph) {
    const std::string output = "Tyypill\xC3\xA4 on \xE2\x94\x80 \x1b[97m0 x";
    for (std::size_t cut = 1; cut < output.size(); ++cut) {
        VtermScreen screen(5, 40);
        screen.feed(output.substr(0, cut));
        screen.feed(output.substr(cut));
        EXPECT_EQ(screen.row_text(0), "Tyypillä on ─ 0 x") << "cut at " << cut;
        EXPECT_EQ(screen.cell(0, 15).foreground, 15) << "cut at " << cut;
    }
}

}  // namespace
