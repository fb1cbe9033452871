// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The quiz writing into an output that is full: into a non-blocking pipe that
// its reader empties slowly it waits for room, neither spinning nor dropping a
// byte; into a pipe or a terminal that nobody reads, a break still ends it at
// once, with 255 and the terminal's mode put back. Into a socket, which the
// quiz cannot open again as its own, the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "harness/environment.h"
#include "harness/piped_run.h"
#include "harness/process.h"
#include "harness/pty_session.h"
#include "harness/read_file.h"
#include "harness/wait.h"
#include "tests/quiz_answers.h"

namespace {

using namespace std::chrono_literals;

constexpr auto wait_limit = state_limit;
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

struct BreakSignal {
    int number;
    const char* name;
};
const BreakSignal break_signals[] = {
    {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};

void PrintTo(const BreakSignal& signal, std::ostream* out) { *out << signal.name; }

std::string signal_case_name(const testing::TestParamInfo<BreakSignal>& info) { return info.param.name; }

// Whether the process has handlers for all four break signals, as /proc shows
// them: before that, a signal would end it with its default action.
// The signals of a line of /proc's status for the process ("SigCgt", "SigPnd", ...), bit n - 1 for signal n.
std::uint64_t status_signals(pid_t pid, const std::string& field) {
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find(field + ":");
    std::uint64_t signals = 0;
    if (at != std::string::npos) {
        std::istringstream(status.substr(at + field.size() + 1)) >> std::hex >> signals;
    }
    return signals;
}

bool catches_every_break(pid_t pid) {
    const std::uint64_t caught = status_signals(pid, "SigCgt");
    for (const BreakSignal& signal : break_signals) {
        if ((caught & (std::uint64_t{1} << (signal.number - 1))) == 0) {
            return false;
        }
    }
    return true;
}

// Writes to a non-blocking descriptor until not one byte more goes in; the bytes written.
std::size_t fill(int fd) {
    const std::string block(pipe_capacity_bytes, 'x');
    std::size_t filled = 0;
    for (std::size_t size = block.size(); size > 0;) {
        const ssize_t written = write(fd, block.data(), size);
        if (written > 0) {
            filled += static_cast<std::size_t>(written);
        } else if (errno == EAGAIN) {
            size /= 2;  // what is left of the last page is filled with smaller writes
        } else {
            ADD_FAILURE() << "filling the output failed: errno " << errno;
            return filled;
        }
    }
    return filled;
}

bool takes_no_more(int fd) {
    pollfd output{fd, POLLOUT, 0};
    return poll(&output, 1, 0) == 0;
}

bool is_raw(const termios& mode) { return (mode.c_lflag & (ECHO | ICANON)) == 0; }

// Whether the quiz's output is a pipe left blocking, as a shell makes it, or one a parent left non-blocking.
enum class OutputMode { blocking, non_blocking };

void PrintTo(OutputMode mode, std::ostream* out) {
    *out << (mode == OutputMode::blocking ? "blocking" : "non-blocking");
}

// The quiz with `full_output` as its output (full, and read by nobody) and answers it never gets
// to on an input that stays open, so that only the output holds it; once it waits there, `signal`.
// `signal_first`, when given, comes before it, and the break once the quiz has taken it and sleeps again.
// Its exit code; nothing, with the failure said, when it never came to wait or never ended.
std::optional<int> break_at_full_output(Descriptor full_output, const BreakSignal& signal,
                                        std::optional<int> signal_first = std::nullopt) {
    Pipe input = make_pipe();
    const std::string keys = right_answers();
    if (write(input.write_end.get(), keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        ADD_FAILURE() << "the keys were not written";
        return std::nullopt;
    }
    ChildProcess quiz = start_process({{program_path("quiz")}, {}}, {input.read_end.get(), full_output.get()});
    full_output.reset();
    if (!wait_until(
            wait_limit, [&] { return catches_every_break(quiz.pid()) && process_state(quiz.pid()) == 'S'; },
            sleeping(1ms))) {
        ADD_FAILURE() << "the quiz did not come to wait at its full output";
        return std::nullopt;
    }
    if (signal_first) {
        kill(quiz.pid(), *signal_first);
        const std::uint64_t bit = std::uint64_t{1} << (*signal_first - 1);
        const auto taken_and_asleep = [&] {
            return ((status_signals(quiz.pid(), "SigPnd") | status_signals(quiz.pid(), "ShdPnd")) & bit) == 0 &&
                   process_state(quiz.pid()) == 'S';
        };
        if (!wait_until(wait_limit, taken_and_asleep, sleeping(1ms))) {
            ADD_FAILURE() << "the quiz did not take signal " << *signal_first << " and sleep again";
            return std::nullopt;
        }
    }
    kill(quiz.pid(), signal.number);
    if (!quiz.wait_for(wait_limit)) {
        quiz.end(SIGKILL);
        ADD_FAILURE() << "the quiz did not end at " << signal.name << " while its output was full";
        return std::nullopt;
    }
    return quiz.exit_code();
}

class BreakAtFullPipe : public testing::TestWithParam<std::tuple<BreakSignal, OutputMode>> {};

// The pipe is full before the quiz starts and nobody reads it, so the quiz's
// first write can take nothing: the break must end it all the same, the "^C"
// it cannot write dropped.
TEST_P(BreakAtFullPipe, EndsTheQuizWith255) {
    const auto [signal, mode] = GetParam();
    Pipe output = make_pipe();
    ASSERT_EQ(fcntl(output.write_end.get(), F_SETFL, O_NONBLOCK), 0);
    const std::size_t filled = fill(output.write_end.get());
    if (mode == OutputMode::blocking) {
        ASSERT_EQ(fcntl(output.write_end.get(), F_SETFL, 0), 0);
    }
    EXPECT_EQ(break_at_full_output(std::move(output.write_end), signal), 255);
    int unread = 0;
    ASSERT_EQ(ioctl(output.read_end.get(), FIONREAD, &unread), 0);
    EXPECT_EQ(static_cast<std::size_t>(unread), filled) << "the output stayed full: not a byte of the quiz's went in";
}

std::string pipe_case_name(const testing::TestParamInfo<std::tuple<BreakSignal, OutputMode>>& info) {
    const auto [signal, mode] = info.param;
    return std::string(signal.name) + (mode == OutputMode::blocking ? "_Blocking" : "_NonBlocking");
}

INSTANTIATE_TEST_SUITE_P(EveryBreak, BreakAtFullPipe,
                         testing::Combine(testing::ValuesIn(break_signals),
                                          testing::Values(OutputMode::blocking, OutputMode::non_blocking)),
                         pipe_case_name);

class BreakAtStalledTerminal : public testing::TestWithParam<BreakSignal> {};

// The quiz in a terminal whose reader has stopped reading: the test fills the
// terminal's output buffer through a descriptor of its own, then answers. The
// rest of the run's output (over 17 KB) is more than the slack the terminal
// can still find (the master's 4 KB line buffer), so the quiz comes to wait
// for room before its end.
TEST_P(BreakAtStalledTerminal, EndsTheQuizWith255AndItsModeRestored) {
    const BreakSignal signal = GetParam();
    PtySession session(program_path("quiz"));
    ASSERT_TRUE(session.wait_for_text("3) Ateenassa")) << "the first question in full";
    ASSERT_TRUE(is_raw(session.mode())) << "the quiz's own mode while it runs";
    const Descriptor terminal(open(("/proc/" + std::to_string(session.program_pid()) + "/fd/1").c_str(),
                                   O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    ASSERT_TRUE(terminal.is_open()) << "the quiz's terminal, opened again";
    fill(terminal.get());
    session.type(right_answers());

    ASSERT_TRUE(wait_until(
        wait_limit, [&] { return process_state(session.program_pid()) == 'S' && takes_no_more(terminal.get()); },
        sleeping(1ms)))
        << "the quiz did not come to wait at its full terminal";
    session.send_signal(signal.number);
    const std::optional<int> exit_code = session.wait_for_exit_unread(wait_limit);
    ASSERT_TRUE(exit_code.has_value()) << "the quiz did not end at " << signal.name << " while its terminal was full";
    EXPECT_EQ(*exit_code, 255);
    EXPECT_TRUE(same_mode(session.mode(), cooked_mode())) << "the terminal's mode as it was found";
}

INSTANTIATE_TEST_SUITE_P(EveryBreak, BreakAtStalledTerminal, testing::ValuesIn(break_signals), signal_case_name);

// A socket, which /proc cannot open again: the quiz writes to it as it is.
struct SocketPair {
    Descriptor reader;
    Descriptor writer;
};

SocketPair make_socket_pair() {
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        ADD_FAILURE() << "socketpair failed: errno " << errno;
    }
    return {Descriptor(ends[0]), Descriptor(ends[1])};
}

TEST(FullOutputIntoASocket, EveryByteOnceAsIntoAPipe) {
    const std::string keys = right_answers() + "\r";
    Pipe input = make_pipe();
    SocketPair output = make_socket_pair();
    ASSERT_EQ(write(input.write_end.get(), keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    input.write_end.reset();
    const std::string quiz_path = program_path("quiz");
    ChildProcess quiz = start_process({{quiz_path}, {}}, {input.read_end.get(), output.writer.get()});
    input.read_end.reset();
    output.writer.reset();
    std::string written;
    char chunk[read_chunk_bytes];
    for (ssize_t count; (count = read(output.reader.get(), chunk, sizeof chunk)) > 0;) {
        written.append(chunk, static_cast<std::size_t>(count));
    }
    EXPECT_EQ(quiz.wait(), 0);
    EXPECT_EQ(written, run_with_pipes(quiz_path, keys).output);
}

// Full before the quiz starts and never read: the quiz waits for room where a
// break ends the wait, not inside a write that would hold the break back.
TEST(FullOutputIntoASocket, ABreakEndsTheQuizWith255) {
    SocketPair output = make_socket_pair();
    ASSERT_EQ(fcntl(output.writer.get(), F_SETFL, O_NONBLOCK), 0);
    fill(output.writer.get());
    ASSERT_EQ(fcntl(output.writer.get(), F_SETFL, 0), 0);
    EXPECT_EQ(break_at_full_output(std::move(output.writer), {SIGINT, "SIGINT"}), 255);
}

// A window change while the output is full ends the wait for room, as any signal does: the quiz goes back to
// waiting where a break ends it, not into a write that would hold the break back.
TEST(FullOutputIntoASocket, ABreakAfterAWindowChangeEndsTheQuizWith255) {
    SocketPair output = make_socket_pair();
    ASSERT_EQ(fcntl(output.writer.get(), F_SETFL, O_NONBLOCK), 0);
    fill(output.writer.get());
    ASSERT_EQ(fcntl(output.writer.get(), F_SETFL, 0), 0);
    EXPECT_EQ(break_at_full_output(std::move(output.writer), {SIGINT, "SIGINT"}, SIGWINCH), 255);
}

}  // namespace
