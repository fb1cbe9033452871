// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The services on the fake platform: the fixture of their tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "console/fake/fake_platform.h"

namespace fake = console::fake;

// Each case starts the platform and the services afresh, as a new process would.
class Services : public testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        start_ = fake::now();
    }

    // The virtual time since the case began.
    std::chrono::nanoseconds elapsed() const { return fake::now() - start_; }
    std::chrono::nanoseconds at(std::chrono::nanoseconds since_start) const { return start_ + since_start; }

    // Runs part of a program up to the end of its process: the exit code, or
    // nothing when it returns without ending the process.
    template <typename Program>
    std::optional<std::uint8_t> run(Program&& program) {
        try {
            program();
        } catch (const fake::ProcessEnded& ended) {
            return ended.exit_code;
        }
        return std::nullopt;
    }

private:
    std::chrono::nanoseconds start_{};
};
