// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// An X server of the test's own (Xvfb) on the display number it picks, and
// xdotool typing at it, for the tests in real X terminals.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "harness/process.h"

// Xvfb runs with -noreset, since a reset when a client's last connection goes
// drops a terminal connecting then; it removes its socket and lock as it ends.
class XServer {
public:
    // Starts Xvfb with a 1024x768 screen of 24-bit colour; throws when it gives no display.
    XServer();

    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }

    // Runs xdotool on this display with the arguments, up to `limit`; whether it succeeded.
    bool xdotool(const std::vector<std::string>& arguments, std::chrono::milliseconds limit) const;

private:
    std::optional<ChildProcess> xvfb_;
    std::string display_;
};
