// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A program started with posix_spawn: for the helpers the tests run beside the
// programs under test (X servers, terminals, localedef).
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

// Started at construction; ended with SIGTERM and waited for when the object goes.
class Process {
public:
    // Throws when the program cannot be started.
    Process(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            posix_spawn_file_actions_t* file_actions = nullptr);
    ~Process();

    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Waits for the program's end; its exit code, or -1 if it was killed.
    int wait();

private:
    pid_t pid_ = -1;
};

// This process's environment with the changes given as NAME=value; NAME= alone unsets.
std::vector<std::string> environment_with(const std::vector<std::string>& changes);
