// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A break during a sweep's final drain: the real sweep2 through the real ALSA
// library into the tests' held_drain device (held_drain_pcm.cpp), whose drain
// fails with -EINTR when signals come, as a sound card's does.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "harness/environment.h"
#include "harness/piped_run.h"
#include "harness/process.h"
#include "harness/read_file.h"
#include "harness/temp_directory.h"
#include "harness/wait.h"
#include "tests/sweep_tables.h"

namespace {

using namespace std::chrono_literals;

// The drain is held until three breaks have interrupted it, so the breaks surely fall in it, and then plays
// the whole sweep: the last tone plays to its end, then "^C" and 255. A record without "held" is a run that
// never reached the device.
TEST(SweepDrain, BreaksDuringTheFinalDrainLetTheLastTonePlayOutThenItEndsWith255) {
    const ExpectedSweep& sweep2 = expected_sweeps[1];
    const TempDirectory directory("sweep-drain-test");
    const std::filesystem::path record_path = directory.path() / "record";
    const std::vector<EnvironmentChange> environment = {
        {"ALSA_CONFIG_PATH", test_data_path("alsa-held-drain.conf")},
        {"HELD_DRAIN_PLUGIN", HELD_DRAIN_PLUGIN},
        {"HELD_DRAIN_RECORD", record_path.string()},
    };
    const PipedRun run = run_with_pipes(program_path(sweep2.program), "", environment, [&](pid_t pid) {
        const auto ended = [&] { return process_state(pid) == 'Z'; };
        EXPECT_TRUE(wait_until(
            30s, [&] { return read_file(record_path).starts_with("held\n") || ended(); }, sleeping(100us)));
        const auto send_break = [&](std::chrono::milliseconds) {
            kill(pid, SIGINT);
            std::this_thread::sleep_for(100us);
        };
        EXPECT_TRUE(wait_until(30s, ended, send_break));
    });
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.output, "^C\n");
    EXPECT_EQ(run.errors, "");
    const std::string played = "drained " + std::to_string(sweep2.nominal_length_ms * 48) + "\n";
    const std::string record = read_file(record_path);
    EXPECT_TRUE(record.starts_with("held\nheld\nheld\n" + played)) << record;
    EXPECT_TRUE(record.ends_with(played)) << record;
}

}  // namespace
