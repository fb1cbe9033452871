// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The environment the harness starts programs with, and the places of this
// build's programs and of the tests' data.
#include "harness/environment.h"

#include <cstdlib>
#include <string_view>

extern char** environ;

namespace {

std::string under_directory(const char* variable, const char* otherwise, const std::string& name) {
    const char* directory = std::getenv(variable);
    return std::string(directory != nullptr ? directory : otherwise) + "/" + name;
}

}  // namespace

std::vector<std::string> environment_with(const std::vector<EnvironmentChange>& changes) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    for (const EnvironmentChange& change : changes) {
        std::erase_if(environment, [&](const std::string& entry) {
            return std::string_view(entry).substr(0, entry.find('=')) == change.name;
        });
        if (change.value) {
            environment.push_back(change.name + "=" + *change.value);
        }
    }
    return environment;
}

std::string program_path(const std::string& name) { return under_directory("BIN_DIR", "build/bin", name); }

std::string test_data_path(const std::string& name) { return under_directory("TEST_DATA_DIR", "tests/data", name); }
