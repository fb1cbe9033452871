// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Runs a program with its standard input and output connected to pipes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "harness/environment.h"

struct PipedRun {
    int exit_code = -1;  // 128 + signal when killed
    std::string output;
    std::string errors;
    long peak_memory_kib = 0;  // the program's peak resident memory
};

// Feeds `input` and closes it, collects stdout and stderr until the program
// ends. `while_running`, when given, is called with the program's pid once it
// has started, before any output is read.
PipedRun run_with_pipes(const std::string& program, std::string_view input,
                        const std::vector<EnvironmentChange>& environment = {},
                        const std::function<void(pid_t)>& while_running = {});
// The same for a command with arguments, such as a program run by wine.
PipedRun run_with_pipes(const std::vector<std::string>& command, std::string_view input,
                        const std::vector<EnvironmentChange>& environment = {},
                        const std::function<void(pid_t)>& while_running = {});
