// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The real sweep programs through the real ALSA library, with test
// configurations for its default device: one that captures what is played to
// a WAV file, and one with no usable device.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "console/edges/audio_device.h"
#include "harness/environment.h"
#include "harness/piped_run.h"
#include "harness/process.h"
#include "harness/read_file.h"
#include "harness/sound_config_pipe.h"
#include "harness/temp_directory.h"
#include "harness/tone_measure.h"
#include "harness/wait.h"
#include "harness/wav_capture.h"
#include "tests/sweep_tables.h"

namespace {

struct SweepRun : PipedRun {
    std::chrono::duration<double, std::milli> elapsed{};
};

// Runs the program with ALSA reading `alsa_config` and capturing to
// `capture_path`, with empty input. With `break_again_and_again`, the program
// is held inside its first tone (the library reads its configuration from a
// pipe) and sent SIGINT there, so that the break surely comes during the sweep,
// and then again and again, every 100 us, until it has ended: each delay and
// the final drain are interrupted wherever they fall.
SweepRun run_sweep(const std::string& program, const std::string& alsa_config,
                   const std::filesystem::path& capture_path, bool break_again_and_again = false) {
    std::filesystem::remove(capture_path);
    SoundConfigPipe config_pipe;
    const std::vector<EnvironmentChange> environment = {
        {"ALSA_CONFIG_PATH", break_again_and_again ? config_pipe.path() : test_data_path(alsa_config)},
        {"ALSA_CAPTURE_FILE", capture_path.string()},
    };
    std::function<void(pid_t)> while_running;
    if (break_again_and_again) {
        while_running = [&](pid_t pid) {
            const bool held = config_pipe.hold_program(read_file(test_data_path(alsa_config)));
            kill(pid, SIGINT);
            config_pipe.release();
            EXPECT_TRUE(held) << "the program opens its sound configuration";
            const auto send_break = [&](std::chrono::milliseconds) {
                kill(pid, SIGINT);
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            };
            EXPECT_TRUE(wait_until(
                std::chrono::seconds(30), [&] { return process_state(pid) == 'Z'; }, send_break));
        };
    }
    const auto start = std::chrono::steady_clock::now();
    PipedRun piped = run_with_pipes(program_path(program), "", environment, while_running);
    return SweepRun{std::move(piped), std::chrono::steady_clock::now() - start};
}

// What the PC timer makes of a request: 1193181 divided by the integer part of 1193181 / f.
double pc_timer_hz(std::uint16_t requested_hz) { return 1193181.0 / (1193181 / requested_hz); }

// One file per test and program, in this process's own directory: CTest runs
// the tests in parallel, and other checkouts may be testing at the same time.
std::filesystem::path capture_path_for(const std::string& program) {
    static const TempDirectory directory("sweep-e2e-test");
    const std::string test_name = testing::UnitTest::GetInstance()->current_test_info()->name();
    return directory.path() / (test_name + "-" + program + ".wav");
}

TEST(SweepPrograms, PlayTheirTonesForTheirNominalLengthAndPrintNothing) {
    for (const ExpectedSweep& sweep : expected_sweeps) {
        SCOPED_TRACE(sweep.program);
        const std::filesystem::path capture_path = capture_path_for(sweep.program);
        const SweepRun run = run_sweep(sweep.program, "alsa-capture.conf", capture_path);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, "");
        EXPECT_GE(run.elapsed.count(), sweep.nominal_length_ms);

        const Capture capture = read_capture(capture_path);
        ASSERT_EQ(capture.sample_rate_hz, console::preferred_sample_rate_hz);
        ASSERT_EQ(capture.channels, 1u);
        ASSERT_EQ(capture.bits_per_sample, 16u);
        const std::size_t samples_per_ms = capture.sample_rate_hz / 1000;
        ASSERT_EQ(capture.samples.size(), sweep.nominal_length_ms * samples_per_ms);

        const std::vector<std::uint16_t> tones = tones_in_order(sweep);
        const std::size_t segment_samples = sweep.tone_time_ms * samples_per_ms;
        std::string measured;
        for (std::size_t i = 0; i < tones.size(); ++i) {
            const std::span<const std::int16_t> segment(capture.samples.data() + i * segment_samples, segment_samples);
            const double frequency_hz = measured_frequency_hz(segment, capture.sample_rate_hz);
            // A millisecond holds only a few cycles; 1% still tells each tone from its neighbours.
            EXPECT_NEAR(frequency_hz, pc_timer_hz(tones[i]), pc_timer_hz(tones[i]) * 0.01) << "tone " << i + 1;
            measured += ' ';
            measured += std::to_string(std::lround(frequency_hz));
        }
        std::cout << sweep.program << ": " << capture.samples.size() << " samples at " << capture.sample_rate_hz
                  << " Hz (" << capture.samples.size() / samples_per_ms << " ms), " << run.elapsed.count()
                  << " ms in all; tones measured (Hz):" << measured << "\n";
    }
}

TEST(SweepPrograms, WithoutASoundDeviceRunSilentlyForTheirNominalLength) {
    for (const ExpectedSweep& sweep : expected_sweeps) {
        SCOPED_TRACE(sweep.program);
        const SweepRun run = run_sweep(sweep.program, "alsa-no-device.conf", capture_path_for(sweep.program));
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, "") << "ALSA's own messages must not show";
        EXPECT_GE(run.elapsed.count(), sweep.nominal_length_ms);
    }
}

// A break during a delay lets the delay run to its end, and one during the drain lets the last
// tone play out: all the samples, the whole length, then "^C" and 255.
TEST(SweepPrograms, BreaksDuringTheSweepLetItFinishThenItEndsWith255) {
    const ExpectedSweep& sweep2 = expected_sweeps[1];
    const std::filesystem::path capture_path = capture_path_for(sweep2.program);
    const SweepRun run = run_sweep(sweep2.program, "alsa-capture.conf", capture_path, true);
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.output, "^C\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_GE(run.elapsed.count(), sweep2.nominal_length_ms);
    const Capture capture = read_capture(capture_path);
    EXPECT_EQ(capture.samples.size(), sweep2.nominal_length_ms * capture.sample_rate_hz / 1000);
}

}  // namespace
