// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Speed figures of the programs of this build on this machine: a scripted quiz
// run against a minimal writer of the same bytes, in one write and in the
// quiz's own writes, into a pseudo-terminal and into a file, the
// escape-sequence overhead,
// the time from a key to the end of its block, the wait a lone Esc costs, the
// sweeps against their nominal lengths, peak memory, and the Windows quiz's
// idle cost while verdicts blink. It prints figures and asserts nothing.
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/windows_blink.h"
#include "harness/environment.h"
#include "harness/piped_run.h"
#include "harness/process.h"
#include "harness/pty_session.h"
#include "harness/temp_directory.h"
#include "sweep/sweep_programs.h"
#include "tests/quiz_answers.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int repeats = 20;

// The quiz's output counted in line feeds: the title and a blank line, then
// twelve lines a block, of which header, rule, question and the three options
// come before the key is read.
constexpr std::size_t lines_before_questions = 2;
constexpr std::size_t lines_per_block = 12;
constexpr std::size_t lines_before_key = 6;

// Once a question is shown, time for the quiz to reach its read of the key, so
// that a key's time starts when the quiz is waiting for it.
constexpr auto settle_time = 2ms;

// How long a run may take to write what is waited for, or to end.
constexpr auto read_limit = 10s;

struct SweepUnderTest {
    const char* name;
    SweepProgram program;
};

constexpr SweepUnderTest sweeps_under_test[] = {{"sweep1", sweep1}, {"sweep2", sweep2}, {"sweep3", sweep3}};

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double worst(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

std::vector<double> repeated(const std::function<double()>& measure) {
    std::vector<double> values;
    for (int run = 0; run < repeats; ++run) {
        values.push_back(measure());
    }
    return values;
}

// The median of each measure, taken in turn `repeats` rounds, so that a change
// in the machine's load falls on all of them alike.
std::vector<double> medians_taken_in_turn(const std::vector<std::function<double()>>& measures) {
    std::vector<std::vector<double>> values(measures.size());
    for (int run = 0; run < repeats; ++run) {
        for (std::size_t index = 0; index < measures.size(); ++index) {
            values[index].push_back(measures[index]());
        }
    }
    std::vector<double> medians;
    for (const std::vector<double>& measured : values) {
        medians.push_back(median(measured));
    }
    return medians;
}

std::size_t lines_when_waiting_for_key(std::size_t question) {
    return lines_before_questions + lines_per_block * (question - 1) + lines_before_key;
}

std::size_t lines_after_block(std::size_t question) { return lines_before_questions + lines_per_block * question; }

// Reads the program's output until it holds `lines` line feeds.
void read_until_lines(PtySession& run, const std::string& program, std::size_t lines) {
    if (!run.wait_until([&] { return static_cast<std::size_t>(std::ranges::count(run.output(), '\n')) >= lines; },
                        read_limit)) {
        throw std::runtime_error(program + " did not write " + std::to_string(lines) + " lines");
    }
}

void expect_normal_exit(PtySession& run, const std::string& program) {
    if (run.wait_for_exit(read_limit) != 0) {
        throw std::runtime_error(program + " did not end with exit code 0");
    }
}

struct TimedRun {
    double wall_ms;
    std::string output;
    long peak_memory_kib;
};

// Starts the quiz in a pseudo-terminal and, once question 1 waits, types all
// the keys at once; from start to exit. The emulator's screen is never looked
// at, so the harness only collects the output.
TimedRun scripted_quiz_run(const std::string& quiz, std::string_view keys,
                           const std::vector<EnvironmentChange>& environment = {}) {
    const auto start = Clock::now();
    PtySession run(quiz, environment);
    read_until_lines(run, quiz, lines_when_waiting_for_key(1));
    run.type(keys);
    expect_normal_exit(run, quiz);
    return {milliseconds_since(start), run.output(), run.peak_memory_kib()};
}

// What the minimal writer needs to replay a file of write records.
std::vector<EnvironmentChange> replaying(const std::filesystem::path& records_file) {
    return {{"BENCH_WRITES_FILE", records_file.string()}};
}

// The minimal writer replaying a file of write records; start to exit.
TimedRun writer_run(const std::string& writer, const std::filesystem::path& records_file) {
    const auto start = Clock::now();
    PtySession run(writer, replaying(records_file));
    expect_normal_exit(run, writer);
    return {milliseconds_since(start), run.output(), run.peak_memory_kib()};
}

// The file format of write_recorder and minimal_writer: each write's byte
// count as a size_t, then its bytes.
void save_writes(const std::filesystem::path& file, const std::vector<std::string>& writes) {
    std::ofstream out(file, std::ios::binary);
    for (const std::string& bytes : writes) {
        const std::size_t count = bytes.size();
        out.write(reinterpret_cast<const char*>(&count), sizeof count);
        out << bytes;
    }
}

std::vector<std::string> load_writes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> writes;
    std::size_t count = 0;
    while (in.read(reinterpret_cast<char*>(&count), sizeof count)) {
        std::string bytes(count, '\0');
        if (!in.read(bytes.data(), static_cast<std::streamsize>(count))) {
            throw std::runtime_error(file.string() + " ends inside a write");
        }
        writes.push_back(std::move(bytes));
    }
    return writes;
}

struct RecordedRun {
    std::string terminal_bytes;
    std::vector<std::string> writes;
};

// write_recorder preloaded into a program, which records its write calls in `file`.
std::vector<EnvironmentChange> recording_into(const std::filesystem::path& file) {
    return {{"LD_PRELOAD", std::filesystem::absolute(program_path("write_recorder.so")).string()},
            {"BENCH_WRITES_FILE", file.string()}};
}

// One scripted run with write_recorder preloaded: what the terminal got and
// the quiz's write calls that made it, which must add up to the same bytes.
RecordedRun recorded_quiz_run(const std::string& quiz, std::string_view keys, const std::filesystem::path& file) {
    RecordedRun recorded{scripted_quiz_run(quiz, keys, recording_into(file)).output, {}};
    recorded.writes = load_writes(file);
    std::string joined;
    for (const std::string& bytes : recorded.writes) {
        joined += bytes;
    }
    if (joined != recorded.terminal_bytes) {
        throw std::runtime_error("the recorded writes are not the bytes the terminal got: some write was missed");
    }
    return recorded;
}

// Types the answers one at a time, each once its question waits for it: the
// time from each key to the end of its block, then Enter.
std::vector<double> block_latencies_ms(const std::string& quiz, std::string_view answers) {
    PtySession run(quiz);
    std::vector<double> latencies;
    for (std::size_t question = 1; question <= answers.size(); ++question) {
        read_until_lines(run, quiz, lines_when_waiting_for_key(question));
        std::this_thread::sleep_for(settle_time);
        const auto start = Clock::now();
        run.type(answers.substr(question - 1, 1));
        read_until_lines(run, quiz, lines_after_block(question));
        latencies.push_back(milliseconds_since(start));
    }
    run.type("\r");
    expect_normal_exit(run, quiz);
    return latencies;
}

struct EscapeSequences {
    std::size_t count = 0;
    std::size_t bytes = 0;
};

// The console writes CSI sequences only: Esc, "[", parameters, a final byte.
EscapeSequences escape_sequences(std::string_view output) {
    EscapeSequences found;
    for (std::size_t start = output.find('\x1b'); start != std::string_view::npos;
         start = output.find('\x1b', start + 1)) {
        std::size_t final_byte = start + 2;
        while (final_byte < output.size() && (output[final_byte] < 0x40 || output[final_byte] > 0x7e)) {
            ++final_byte;
        }
        ++found.count;
        found.bytes += final_byte + 1 - start;
    }
    return found;
}

PipedRun captured_sweep_run(const std::string& sweep, const std::filesystem::path& capture_file) {
    return run_with_pipes(sweep, "",
                          {{"ALSA_CONFIG_PATH", ALSA_CAPTURE_CONFIG}, {"ALSA_CAPTURE_FILE", capture_file.string()}});
}

using MemoryFigures = std::vector<std::pair<std::string, long>>;

// Runs `program` with standard input read from `input_file` and standard
// output written to `output_file`; start to exit.
double file_run_ms(const std::string& program, const std::filesystem::path& input_file,
                   const std::filesystem::path& output_file, const std::vector<EnvironmentChange>& environment) {
    const auto start = Clock::now();
    const Descriptor input(open(input_file.c_str(), O_RDONLY | O_CLOEXEC));
    const Descriptor output(open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!input.is_open() || !output.is_open()) {
        throw std::runtime_error("cannot open " + input_file.string() + " or " + output_file.string());
    }
    if (start_process({{program}, environment}, {.input = input.get(), .output = output.get()}).wait() != 0) {
        throw std::runtime_error(program + " did not end with exit code 0 writing to a file");
    }
    return milliseconds_since(start);
}

// The same scripted run with the keys read from a file and the output written
// to one, against the minimal writer making the quiz's writes to a file.
void bench_quiz_into_file(const std::filesystem::path& work_dir, const std::string& quiz, const std::string& writer,
                          const std::string& keys) {
    const std::filesystem::path keys_file = work_dir / "keys";
    std::ofstream(keys_file, std::ios::binary) << keys;
    const std::filesystem::path output_file = work_dir / "output";
    const std::filesystem::path writes_file = work_dir / "file_run.writes";
    file_run_ms(quiz, keys_file, output_file, recording_into(writes_file));
    const std::size_t write_count = load_writes(writes_file).size();

    const std::vector<double> medians = medians_taken_in_turn({
        [&] { return file_run_ms(quiz, keys_file, output_file, {}); },
        // The minimal writer replays the quiz's writes from the file they were recorded in.
        [&] { return file_run_ms(writer, keys_file, output_file, replaying(writes_file)); },
    });
    std::printf("The same run into a file: keys read from a file, output written to one\n");
    std::printf("  %-44s %8.2f ms\n", ("quiz (" + std::to_string(write_count) + " writes)").c_str(), medians[0]);
    std::printf("  %-44s %8.2f ms\n", "minimal C program making the same writes", medians[1]);
    std::printf("  %-44s %8.2f\n\n", "ratio to the same writes", medians[0] / medians[1]);
}

void bench_quiz(const std::filesystem::path& work_dir, MemoryFigures& memory) {
    const std::string quiz = program_path("quiz");
    const std::string writer = program_path("minimal_writer");
    const std::string answers = right_answers();
    const std::string keys = answers + "\r";

    const std::filesystem::path quiz_writes_file = work_dir / "quiz_run.writes";
    const RecordedRun recorded = recorded_quiz_run(quiz, keys, quiz_writes_file);
    const std::string& terminal_bytes = recorded.terminal_bytes;
    const std::filesystem::path one_write_file = work_dir / "one.writes";
    save_writes(one_write_file, {terminal_bytes});

    const std::vector<double> medians = medians_taken_in_turn({
        [&] { return scripted_quiz_run(quiz, keys).wall_ms; },
        [&] { return writer_run(writer, one_write_file).wall_ms; },
        [&] { return writer_run(writer, quiz_writes_file).wall_ms; },
    });
    const double quiz_ms = medians[0];
    const double one_write_ms = medians[1];
    const double same_writes_ms = medians[2];
    const std::string write_count = std::to_string(recorded.writes.size());
    std::printf("Scripted quiz run: 60 right answers and Enter, typed into an 80x25 pseudo-terminal\n"
                "at once when question 1 waits; start to exit, median of %d runs of each, taken in turn\n",
                repeats);
    std::printf("  %-44s %8.2f ms\n", ("quiz (" + write_count + " writes)").c_str(), quiz_ms);
    std::printf("  minimal C program writing the same bytes\n");
    std::printf("  %-44s %8.2f ms\n", "  in one write", one_write_ms);
    std::printf("  %-44s %8.2f ms\n", ("  in the quiz's " + write_count + " writes, recorded").c_str(), same_writes_ms);
    std::printf("  %-44s %8.2f\n", "ratio to the one write", quiz_ms / one_write_ms);
    std::printf("  %-44s %8.2f\n", "ratio to the same writes", quiz_ms / same_writes_ms);
    std::printf("  (the C program only writes, in the output mode the quiz sets: it reads\n"
                "  no keys, sets no keyboard mode or signal handlers, loads no C++ runtime)\n\n");
    bench_quiz_into_file(work_dir, quiz, writer, keys);

    const std::size_t plain_bytes = run_with_pipes(quiz, answers + "\n").output.size();
    const EscapeSequences escapes = escape_sequences(terminal_bytes);
    const auto carriage_returns = std::count(terminal_bytes.begin(), terminal_bytes.end(), '\r');
    const double overhead_percent = 100.0 *
                                    (static_cast<double>(terminal_bytes.size()) - static_cast<double>(plain_bytes)) /
                                    static_cast<double>(plain_bytes);
    std::printf("Bytes of that run\n");
    std::printf("  %-44s %8zu\n", "written to the terminal", terminal_bytes.size());
    std::printf("  %-44s %8zu\n", ("  in escape sequences (" + std::to_string(escapes.count) + ")").c_str(),
                escapes.bytes);
    std::printf("  %-44s %8td\n", "  carriage returns of the line ends", carriage_returns);
    std::printf("  %-44s %8zu\n", "plain text shown (the same run into a pipe)", plain_bytes);
    std::printf("  %-44s %+8.1f %%\n\n", "overhead", overhead_percent);

    const std::vector<double> key_ms = block_latencies_ms(quiz, answers);
    const std::vector<double> escape_ms = block_latencies_ms(quiz, std::string(answers.size(), '\x1b'));
    std::printf("Key to the end of its block on the screen, 60 keys typed one at a time\n");
    std::printf("  %-44s median %6.2f ms, worst %6.2f ms\n", "answer key", median(key_ms), worst(key_ms));
    std::printf("  %-44s median %6.2f ms, worst %6.2f ms\n", "lone Esc", median(escape_ms), worst(escape_ms));
    std::printf("  %-44s %6.2f ms\n\n", "the lone Esc's wait (difference of medians)",
                median(escape_ms) - median(key_ms));

    memory.emplace_back("quiz", scripted_quiz_run(quiz, keys).peak_memory_kib);
    memory.emplace_back("minimal C program", writer_run(writer, quiz_writes_file).peak_memory_kib);
}

void bench_sweeps(const std::filesystem::path& work_dir, MemoryFigures& memory) {
    std::printf("Sweeps, sound captured through ALSA's file plugin over a null device;\n"
                "start to exit, median of %d runs\n",
                repeats);
    for (const SweepUnderTest& sweep : sweeps_under_test) {
        const std::string path = program_path(sweep.name);
        if (!std::filesystem::exists(path)) {
            std::printf("  %s: not built, skipped\n", sweep.name);
            continue;
        }
        const std::filesystem::path capture_file = work_dir / (std::string(sweep.name) + ".wav");
        const std::vector<double> wall_ms = repeated([&] {
            const auto start = Clock::now();
            if (captured_sweep_run(path, capture_file).exit_code != 0) {
                throw std::runtime_error(path + " did not end with exit code 0");
            }
            return milliseconds_since(start);
        });
        const double nominal_ms = 2.0 * sweep.program.loop.iteration_count * sweep.program.loop.tone_time_ms;
        std::printf("  %-8s nominal %3.0f ms, wall %6.2f ms (worst %6.2f), %+.2f ms over\n", sweep.name, nominal_ms,
                    median(wall_ms), worst(wall_ms), median(wall_ms) - nominal_ms);
        memory.emplace_back(sweep.name, captured_sweep_run(path, capture_file).peak_memory_kib);
    }
    std::printf("\n");
}

void print_memory(const MemoryFigures& memory) {
    std::printf("Peak resident memory (ru_maxrss), in the runs above\n");
    for (const auto& [program, kib] : memory) {
        std::printf("  %-44s %8ld KiB\n", program.c_str(), kib);
    }
}

}  // namespace

int main() {
    const TempDirectory work_directory("speed_bench");
    const std::filesystem::path& work_dir = work_directory.path();
    int exit_code = 0;
    try {
        std::printf("Speed of the programs in %s on this machine\n\n",
                    std::filesystem::path(program_path("quiz")).parent_path().c_str());
        MemoryFigures memory;
        bench_quiz(work_dir, memory);
        bench_sweeps(work_dir, memory);
        print_memory(memory);
        bench_windows_blink(work_dir);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "speed_bench: %s\n", error.what());
        exit_code = 1;
    }
    return exit_code;
}
