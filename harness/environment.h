// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The environment the harness starts programs with, and the places of this
// build's programs and of the tests' data, which the test runner sets in it.
#pragma once

#include <optional>
#include <string>
#include <vector>

// A change to a started program's environment: the variable set to `value`,
// or unset when there is none.
struct EnvironmentChange {
    std::string name;
    std::optional<std::string> value;
};

// This process's environment with the changes made in order, as NAME=value entries.
std::vector<std::string> environment_with(const std::vector<EnvironmentChange>& changes);

// A program of this build: $BIN_DIR/name, else build/bin/name.
std::string program_path(const std::string& name);

// A file of the tests' data: $TEST_DATA_DIR/name, else tests/data/name.
std::string test_data_path(const std::string& name);
