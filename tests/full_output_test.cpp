// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The quiz writing into a non-blocking pipe that its reader empties slowly: it
// waits for room, neither spinning nor dropping a byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

#include "tests/harness/environment.h"
#include "tests/harness/piped_run.h"
#include "tests/harness/process.h"
#include "tests/harness/wait.h"
#include "tests/quiz_answers.h"

namespace {

using namespace std::chrono_literals;

constexpr auto wait_limit = 10s;
// The smallest pipe Linux gives, a page: a few blocks of the quiz fill it.
constexpr int pipe_capacity_bytes = 4096;
// What the reader takes each time the quiz waits for room.
constexpr std::size_t read_chunk_bytes = 512;

// Waits until the process sleeps or has ended; false when it kept running.
bool wait_until_not_running(pid_t pid) {
    return wait_until(
        wait_limit,
        [&] {
            const char state = process_state(pid);
            return state == 'S' || state == 'Z';
        },
        sleeping(0us));
}

// Its whole run, answered from a pipe, into a pipe whose writing end a parent
// left non-blocking; the reader takes a little only while the quiz sleeps.
TEST(FullOutput, TheQuizWaitsForRoomAndWritesEverything) {
    const std::string keys = right_answers() + "\r";
    Pipe input = make_pipe();
    Pipe output = make_pipe();
    ASSERT_EQ(fcntl(output.write_end.get(), F_SETPIPE_SZ, pipe_capacity_bytes), pipe_capacity_bytes);
    ASSERT_EQ(fcntl(output.write_end.get(), F_SETFL, O_NONBLOCK), 0);
    ASSERT_EQ(write(input.write_end.get(), keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    input.write_end.reset();
    const std::string quiz_path = program_path("quiz");
    ChildProcess quiz = start_process({{quiz_path}, {}}, {input.read_end.get(), output.write_end.get()});
    input.read_end.reset();
    output.write_end.reset();

    std::string written;
    for (;;) {
        if (!wait_until_not_running(quiz.pid())) {
            quiz.end(SIGKILL);
            FAIL() << "the quiz kept running at a full output instead of waiting, after " << written.size() << " bytes";
        }
        char chunk[read_chunk_bytes];
        const ssize_t count = read(output.read_end.get(), chunk, sizeof chunk);
        if (count <= 0) {
            break;
        }
        written.append(chunk, static_cast<std::size_t>(count));
    }
    EXPECT_EQ(quiz.wait(), 0);
    EXPECT_GT(written.size(), std::size_t{pipe_capacity_bytes} * 2) << "the output must fill the pipe more than once";
    EXPECT_EQ(written, run_with_pipes(quiz_path, keys).output) << "every byte, once, as into an ordinary pipe";
}

}  // namespace
