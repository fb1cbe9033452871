// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The sweep programs through the real ALSA library into the tests' paced device
// (paced_pcm.cpp), which plays on a clock as a sound card does: what it played
// is every sample of the sweep, however often it ran dry, and with a break as
// the sound begins too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/environment.h"
#include "harness/piped_run.h"
#include "harness/read_file.h"
#include "harness/temp_directory.h"
#include "tests/sweep_samples.h"

namespace {

struct PacedRun {
    PipedRun run;
    std::vector<std::int16_t> played;
};

PacedRun run_paced(const std::string& program, const std::string& pace, const std::string& when_break) {
    const TempDirectory directory("paced-sound-test");
    const std::filesystem::path record_path = directory.path() / "played";
    PacedRun paced;
    paced.run = run_with_pipes(program_path(program), "",
                               {{"ALSA_CONFIG_PATH", test_data_path("alsa-paced.conf")},
                                {"PACED_PLUGIN", PACED_PLUGIN},
                                {"PACED_PACE", pace},
                                {"PACED_BREAK", when_break},
                                {"PACED_RECORD", record_path.string()}});
    const std::string bytes = std::filesystem::exists(record_path) ? read_file(record_path) : std::string();
    paced.played.resize(bytes.size() / sizeof(std::int16_t));
    std::memcpy(paced.played.data(), bytes.data(), paced.played.size() * sizeof(std::int16_t));
    return paced;
}

// At the card's own pace, and at twice it, so that it runs dry again and again and the program recovers each time.
TEST(PacedSound, EachSweepPlaysEverySampleWhetherOrNotTheDeviceRunsDry) {
    for (const std::string pace : {"real", "double"}) {
        for (const std::string program : {"sweep1", "sweep2", "sweep3"}) {
            SCOPED_TRACE(program + " at pace " + pace);
            const PacedRun paced = run_paced(program, pace, "never");
            EXPECT_EQ(paced.run.exit_code, 0);
            EXPECT_EQ(paced.run.output, "");
            EXPECT_EQ(paced.played, sweep_samples(program));
        }
    }
}

// The break waits for the end of the sweep, which the device plays out, then "^C" and 255.
TEST(PacedSound, ABreakAsTheSoundBeginsLetsTheSweepPlayOutThenEndsWith255) {
    for (const std::string program : {"sweep1", "sweep2", "sweep3"}) {
        SCOPED_TRACE(program);
        const PacedRun paced = run_paced(program, "real", "start");
        EXPECT_EQ(paced.run.exit_code, 255);
        EXPECT_EQ(paced.run.output, "^C\n");
        EXPECT_EQ(paced.played, sweep_samples(program));
    }
}

}  // namespace
