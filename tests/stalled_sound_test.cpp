// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A break while a sweep waits for a sound device that has stopped: the real
// sweep2, run from a shell in a pseudo-terminal, through the real ALSA library
// into the tests' stalled device (stalled_pcm.cpp), whose writes find no room
// or whose drain never ends. The break ends it with 255, "^C" and the
// terminal in the mode it was found in, rather than the program waiting for
// the device for ever, or spinning while it waits.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/environment.h"
#include "harness/process.h"
#include "harness/pty_session.h"
#include "harness/read_file.h"
#include "harness/temp_directory.h"

namespace {

struct StallCase {
    std::string name;
    std::string stall;      // what the device stops doing: "writes" or "drain"
    std::string held_when;  // the device's record once the program is held by it
    int signal_number;
};

void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }

class StalledSound : public testing::TestWithParam<StallCase> {};

TEST_P(StalledSound, ABreakEndsTheSweepWith255AndTheTerminalRestored) {
    const StallCase& c = GetParam();
    const TempDirectory directory("stalled-sound-test");
    const std::filesystem::path record_path = directory.path() / "record";
    PtySession job(program_path("sweep2"),
                   {{"ALSA_CONFIG_PATH", test_data_path("alsa-stalled.conf")},
                    {"STALLED_PLUGIN", STALLED_PLUGIN},
                    {"STALLED_AT", c.stall},
                    {"STALLED_RECORD", record_path.string()}},
                   SessionLeader::shell);
    ASSERT_TRUE(job.wait_until([&] { return read_file(record_path) == c.held_when + "\n"; }))
        << "the device's record: " << read_file(record_path);
    // Held, it sleeps between its looks at the device and the break, rather than spinning.
    EXPECT_TRUE(job.wait_until([&] { return process_state(job.program_pid()) == 'S'; }))
        << "state " << process_state(job.program_pid());

    job.send_signal(c.signal_number);

    EXPECT_EQ(job.wait_for_exit(), 255);
    EXPECT_TRUE(same_mode(job.mode(), cooked_mode())) << "the terminal's mode as it was found";
    EXPECT_EQ(job.screen().row_text(0), "^C");
}

INSTANTIATE_TEST_SUITE_P(Sweep2, StalledSound,
                         testing::Values(StallCase{"SigintWhileWritesFindNoRoom", "writes", "full\nasked", SIGINT},
                                         StallCase{"SigtermWhileWritesFindNoRoom", "writes", "full\nasked", SIGTERM},
                                         StallCase{"SigintInADrainThatNeverEnds", "drain", "draining", SIGINT},
                                         StallCase{"SigtermInADrainThatNeverEnds", "drain", "draining", SIGTERM}),
                         [](const testing::TestParamInfo<StallCase>& info) { return info.param.name; });

}  // namespace
