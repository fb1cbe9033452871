// SPDX-License-Identifier: MIT
// The quiz writing into a non-blocking pipe that its reader empties slowly: it
// waits for room, neither spinning nor dropping a byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "piped_run.h"
#include "pty_session.h"
#include "quiz_answers.h"

extern char** environ;

namespace {

constexpr auto wait_limit = 10s;
// The smallest pipe Linux gives, a page: a few blocks of the quiz fill it.
constexpr int pipe_capacity_bytes = 4096;
// What the reader takes each time the quiz waits for room.
constexpr std::size_t read_chunk_bytes = 512;

// The state letter of /proc/PID/stat: after the command name, which is in parentheses.
char process_state(pid_t pid) {
    std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(stat_file), std::istreambuf_iterator<char>()};
    const std::size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && name_end + 2 < stat.size() ? stat[name_end + 2] : '?';
}

// Waits until the process sleeps or has ended; false when it kept running.
bool wait_until_not_running(pid_t pid) {
    for (const auto deadline = std::chrono::steady_clock::now() + wait_limit;
         std::chrono::steady_clock::now() < deadline; std::this_thread::yield()) {
        const char state = process_state(pid);
        if (state == 'S' || state == 'Z') {
            return true;
        }
    }
    return false;
}

// Its whole run, answered from a pipe, into a pipe whose writing end a parent
// left non-blocking; the reader takes a little only while the quiz sleeps.
TEST(FullOutput, TheQuizWaitsForRoomAndWritesEverything) {
    const std::string keys = right_answers() + "\r";
    int input[2];
    int output[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(output[1], F_SETPIPE_SZ, pipe_capacity_bytes), pipe_capacity_bytes);
    ASSERT_EQ(fcntl(output[1], F_SETFL, O_NONBLOCK), 0);
    ASSERT_EQ(write(input[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(input[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    const std::string quiz = program_path("quiz");
    char* const argv[] = {const_cast<char*>(quiz.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, quiz.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);

    std::string written;
    for (;;) {
        if (!wait_until_not_running(pid)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            FAIL() << "the quiz kept running at a full output instead of waiting, after " << written.size()
                   << " bytes";
        }
        char chunk[read_chunk_bytes];
        const ssize_t count = read(output[0], chunk, sizeof chunk);
        if (count <= 0) {
            break;
        }
        written.append(chunk, static_cast<std::size_t>(count));
    }
    close(output[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(written.size(), std::size_t{pipe_capacity_bytes} * 2) << "the output must fill the pipe more than once";
    EXPECT_EQ(written, run_with_pipes(quiz, keys).output) << "every byte, once, as into an ordinary pipe";
}

}  // namespace
