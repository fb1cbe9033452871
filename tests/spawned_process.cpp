// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
#include "tests/spawned_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

// Starts a child program with a given argument list and environment and reaps it, through wait()
// or else in the destructor; a positive pid_ marks a child still to be reaped.
extern char** environ;

Process::Process(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 posix_spawn_file_actions_t* file_actions) {
    // The pointers borrow the caller's strings, which outlive the spawn call, and a null pointer
    // must end each array.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], file_actions, nullptr, argv.data(), envp.data()) != 0) {
        throw std::runtime_error("cannot start " + arguments[0]);
    }
}

Process::~Process() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Reaps the child so that it doesn't stay a zombie; this blocks until it has ended.
        waitpid(pid_, nullptr, 0);
    }
}

int Process::wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    // Keeps the destructor from signalling a pid the system may have reused.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view current(*entry);
        const std::string_view name = current.substr(0, current.find('='));
        // Whole names are compared: TERM=dumb drops an inherited TERM=linux but keeps TERMINFO.
        const bool changed = std::any_of(changes.begin(), changes.end(), [&](const std::string& change) {
            return change.substr(0, change.find('=')) == name;
        });
        if (!changed) {
            environment.emplace_back(current);
        }
    }
    for (const std::string& change : changes) {
        // For TERM= the loop above already dropped the inherited entry, so adding nothing leaves
        // TERM unset.
        if (!change.ends_with('=')) {
            environment.push_back(change);
        }
    }
    return environment;
}
