// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Runs a program with its standard input and output connected to pipes.
#include "harness/piped_run.h"

#include <csignal>

#include "harness/process.h"
#include "harness/stream_reader.h"

PipedRun run_with_pipes(const std::string& program, std::string_view input,
                        const std::vector<EnvironmentChange>& environment,
                        const std::function<void(pid_t)>& while_running) {
    return run_with_pipes(std::vector<std::string>{program}, input, environment, while_running);
}

PipedRun run_with_pipes(const std::vector<std::string>& command, std::string_view input,
                        const std::vector<EnvironmentChange>& environment,
                        const std::function<void(pid_t)>& while_running) {
    Pipe to_child = make_pipe();
    Pipe from_child = make_pipe();
    Pipe errors_from_child = make_pipe();
    ChildProcess child = start_process({command, environment}, {to_child.read_end.get(), from_child.write_end.get(),
                                                                errors_from_child.write_end.get()});
    to_child.read_end.reset();
    from_child.write_end.reset();
    errors_from_child.write_end.reset();
    // A program that ends before taking all its input fails the test rather than killing it.
    std::signal(SIGPIPE, SIG_IGN);
    if (while_running) {
        while_running(child.pid());
    }

    PipedRun run;
    StreamReader reader;
    reader.collect(from_child.read_end, run.output);
    reader.collect(errors_from_child.read_end, run.errors);
    reader.feed(std::move(to_child.write_end), input);
    while (reader.open()) {
        reader.pump(std::chrono::seconds(1));
    }
    run.exit_code = child.wait();
    run.peak_memory_kib = child.peak_memory_kib();
    return run;
}
