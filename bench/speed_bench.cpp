// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Speed figures of the programs of this build on this machine: a scripted quiz
// run against a minimal writer of the same bytes, in one write and in the
// quiz's own writes, into a pseudo-terminal and into a file, side by side; the
// system calls a key; the escape-sequence overhead; the time from a key to its
// block's last line feed, the wait a lone Esc costs; the sweeps' captured
// sound against their nominal lengths; peak memory; and the Windows quiz's
// idle cost while verdicts blink. It prints figures and asserts nothing.
#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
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
#include "harness/read_file.h"
#include "harness/temp_directory.h"
#include "sweep/sweep_programs.h"
#include "tests/quiz_answers.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int repeats = 20;
// The side-by-side quiz runs take a few milliseconds each, where the machine's
// noise is a large part: more rounds for their medians.
constexpr int side_by_side_rounds = 100;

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

// The median of each measure, taken in turn `rounds` rounds, so that a change
// in the machine's load falls on all of them alike.
std::vector<double> medians_taken_in_turn(const std::vector<std::function<double()>>& measures, int rounds) {
    std::vector<std::vector<double>> values(measures.size());
    for (int run = 0; run < rounds; ++run) {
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

// One row of the side-by-side table: a program's median time in a
// pseudo-terminal and into a file, in the same rounds as the others.
struct SideBySideRow {
    std::string label;
    std::function<double()> in_pty;
    std::function<double()> into_file;
};

void print_side_by_side(const std::vector<SideBySideRow>& rows) {
    std::vector<std::function<double()>> measures;
    for (const SideBySideRow& row : rows) {
        measures.push_back(row.in_pty);
        measures.push_back(row.into_file);
    }
    const std::vector<double> medians = medians_taken_in_turn(measures, side_by_side_rounds);
    const double quiz_pty = medians[0];
    const double quiz_file = medians[1];
    std::printf("  %-46s %9s %7s  %9s %7s\n", "", "pty ms", "quiz/it", "file ms", "quiz/it");
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const double pty = medians[2 * row];
        const double file = medians[2 * row + 1];
        std::printf("  %-46s %9.2f %7.2f  %9.2f %7.2f\n", rows[row].label.c_str(), pty, quiz_pty / pty, file,
                    quiz_file / file);
    }
    std::printf("\n");
}

// The counts strace -c gives for a run: all calls, and each system call's.
struct SystemCalls {
    long total = 0;
    std::vector<std::pair<std::string, long>> by_name;  // most called first
};

bool strace_available() { return std::system("strace -V > /dev/null 2>&1") == 0; }

// The summary table of `strace -c -o FILE`: "% time seconds usecs/call calls [errors] syscall".
SystemCalls read_strace_summary(const std::filesystem::path& file) {
    std::ifstream in(file);
    SystemCalls calls;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            fields.push_back(word);
        }
        if (fields.size() < 5 || !std::isdigit(static_cast<unsigned char>(fields[0][0]))) {
            continue;
        }
        const long count = std::stol(fields[3]);
        if (fields.back() == "total") {
            calls.total = count;
        } else {
            calls.by_name.emplace_back(fields.back(), count);
        }
    }
    std::ranges::sort(calls.by_name, [](const auto& a, const auto& b) { return a.second > b.second; });
    return calls;
}

// A program in a pseudo-terminal under `strace -f -c`, driven by `drive`; its system calls.
SystemCalls traced_run(const std::filesystem::path& work_dir, const std::string& program,
                       const std::vector<EnvironmentChange>& environment,
                       const std::function<void(PtySession&)>& drive) {
    const std::filesystem::path summary = work_dir / "strace.summary";
    {
        PtySession run(std::vector<std::string>{"strace", "-f", "-c", "-o", summary.string(), program}, environment);
        drive(run);
        expect_normal_exit(run, program);
    }
    return read_strace_summary(summary);
}

std::string call_breakdown(const SystemCalls& calls, double per) {
    std::string text;
    for (std::size_t index = 0; index < calls.by_name.size() && index < 6; ++index) {
        char part[64];
        std::snprintf(part, sizeof part, "%s%s %.2f", index == 0 ? "" : ", ", calls.by_name[index].first.c_str(),
                      static_cast<double>(calls.by_name[index].second) / per);
        text += part;
    }
    return text;
}

// The quizzes of BENCH_OTHER_QUIZ (paths separated by colons): other builds
// timed and counted beside this one, say an earlier commit's, or this one
// with a part taken out.
std::vector<std::string> other_quizzes() {
    std::vector<std::string> quizzes;
    std::istringstream paths(std::getenv("BENCH_OTHER_QUIZ") ? std::getenv("BENCH_OTHER_QUIZ") : "");
    for (std::string path; std::getline(paths, path, ':');) {
        quizzes.push_back(path);
    }
    return quizzes;
}

void bench_system_calls(const std::filesystem::path& work_dir, const std::vector<std::string>& quizzes,
                        const std::string& writer, const std::filesystem::path& one_write_file,
                        const std::string& answers) {
    const double keys = static_cast<double>(answers.size() + 1);
    std::printf("System calls, counted by strace -f -c: every call of the process, start to exit,\n"
                "divided by the %zu keys (60 answers and Enter)\n",
                answers.size() + 1);
    if (!strace_available()) {
        std::printf("  strace is not installed (Debian's package strace): not counted\n\n");
        return;
    }
    const auto print = [&](const std::string& label, const SystemCalls& calls) {
        std::printf("  %-46s %6ld calls, %6.2f a key\n", label.c_str(), calls.total,
                    static_cast<double>(calls.total) / keys);
        std::printf("  %-46s %s\n", "    a key, by call:", call_breakdown(calls, keys).c_str());
    };
    for (const std::string& quiz : quizzes) {
        const std::string name = quiz == quizzes.front() ? "quiz" : quiz;
        print(name + ", the keys typed ahead at question 1", traced_run(work_dir, quiz, {}, [&](PtySession& run) {
                  read_until_lines(run, quiz, lines_when_waiting_for_key(1));
                  run.type(answers + "\r");
              }));
        print(name + ", each key typed once its question waits", traced_run(work_dir, quiz, {}, [&](PtySession& run) {
                  for (std::size_t question = 1; question <= answers.size(); ++question) {
                      read_until_lines(run, quiz, lines_when_waiting_for_key(question));
                      std::this_thread::sleep_for(settle_time);
                      run.type(answers.substr(question - 1, 1));
                  }
                  read_until_lines(run, quiz, lines_after_block(answers.size()));
                  run.type("\r");
              }));
    }
    print("minimal C program, the same bytes in one write",
          traced_run(work_dir, writer, replaying(one_write_file), [](PtySession&) {}));
    std::printf("\n");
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

    const std::filesystem::path keys_file = work_dir / "keys";
    std::ofstream(keys_file, std::ios::binary) << keys;
    const std::filesystem::path output_file = work_dir / "output";
    const std::filesystem::path file_writes_file = work_dir / "file_run.writes";
    file_run_ms(quiz, keys_file, output_file, recording_into(file_writes_file));
    const std::size_t file_write_count = load_writes(file_writes_file).size();
    const std::filesystem::path file_one_write_file = work_dir / "file_one.writes";
    save_writes(file_one_write_file, {read_file(output_file)});

    const std::string pty_writes = std::to_string(recorded.writes.size());
    const std::string file_writes = std::to_string(file_write_count);
    std::printf("Scripted quiz run: 60 right answers and Enter. In a pseudo-terminal (80x25, read as\n"
                "fast as it comes, its screen never emulated): the keys typed at once when question 1\n"
                "waits; into a file: the keys read from a file, the plain text written to one.\n"
                "Timed: process start to exit, median of %d runs of each, all taken in turn.\n"
                "quiz/it: the quiz's time over the row's\n",
                side_by_side_rounds);
    std::vector<SideBySideRow> rows = {
        {"quiz (" + pty_writes + " writes in the pty, " + file_writes + " to the file)",
         [&] { return scripted_quiz_run(quiz, keys).wall_ms; },
         [&] { return file_run_ms(quiz, keys_file, output_file, {}); }},
        {"minimal C program: the same bytes in one write", [&] { return writer_run(writer, one_write_file).wall_ms; },
         [&] { return file_run_ms(writer, keys_file, output_file, replaying(file_one_write_file)); }},
        {"minimal C program: the quiz's writes, replayed", [&] { return writer_run(writer, quiz_writes_file).wall_ms; },
         [&] { return file_run_ms(writer, keys_file, output_file, replaying(file_writes_file)); }},
    };
    for (const std::string& other : other_quizzes()) {
        rows.push_back({other, [&, other] { return scripted_quiz_run(other, keys).wall_ms; },
                        [&, other] { return file_run_ms(other, keys_file, output_file, {}); }});
    }
    print_side_by_side(rows);
    std::printf("  (the C program only writes, in the output mode the quiz sets: it reads\n"
                "  no keys, sets no keyboard mode or signal handlers, loads no C++ runtime)\n\n");

    std::vector<std::string> quizzes = {quiz};
    for (const std::string& other : other_quizzes()) {
        quizzes.push_back(other);
    }
    bench_system_calls(work_dir, quizzes, writer, one_write_file, answers);

    const std::size_t plain_bytes = run_with_pipes(quiz, answers + "\n").output.size();
    const EscapeSequences escapes = escape_sequences(terminal_bytes);
    const auto carriage_returns = std::count(terminal_bytes.begin(), terminal_bytes.end(), '\r');
    std::size_t erases_after_line_feeds = 0;
    for (std::size_t at = terminal_bytes.find("\n\x1b[K"); at != std::string::npos;
         at = terminal_bytes.find("\n\x1b[K", at + 1)) {
        ++erases_after_line_feeds;
    }
    const double overhead_percent = 100.0 *
                                    (static_cast<double>(terminal_bytes.size()) - static_cast<double>(plain_bytes)) /
                                    static_cast<double>(plain_bytes);
    std::printf("Bytes of the pseudo-terminal run\n");
    std::printf("  %-46s %8zu\n", "written to the terminal", terminal_bytes.size());
    std::printf("  %-46s %8zu\n", ("  in escape sequences (" + std::to_string(escapes.count) + ")").c_str(),
                escapes.bytes);
    std::printf("  %-46s %8zu\n",
                ("    of them ESC[K after a line feed (" + std::to_string(erases_after_line_feeds) + ")").c_str(),
                erases_after_line_feeds * 3);
    std::printf("  %-46s %8td\n", "  carriage returns of the line ends", carriage_returns);
    std::printf("  %-46s %8zu\n", "plain text shown (the same run into a pipe)", plain_bytes);
    std::printf("  %-46s %+8.1f %%\n\n", "overhead", overhead_percent);

    const std::vector<double> key_ms = block_latencies_ms(quiz, answers);
    const std::vector<double> escape_ms = block_latencies_ms(quiz, std::string(answers.size(), '\x1b'));
    std::printf("From a key written into the pty to its block's last line feed read back (no screen\n"
                "emulated), 60 keys typed one at a time, each once its question waits\n");
    std::printf("  %-46s median %6.2f ms, worst %6.2f ms\n", "answer key", median(key_ms), worst(key_ms));
    std::printf("  %-46s median %6.2f ms, worst %6.2f ms\n", "lone Esc", median(escape_ms), worst(escape_ms));
    std::printf("  %-46s %6.2f ms\n\n", "the lone Esc's wait (difference of medians)",
                median(escape_ms) - median(key_ms));

    memory.emplace_back("quiz", scripted_quiz_run(quiz, keys).peak_memory_kib);
    memory.emplace_back("minimal C program", writer_run(writer, quiz_writes_file).peak_memory_kib);
}

// The length of what a WAV capture holds, in milliseconds: its data chunk to
// the file's end, whatever the header says of its length.
double capture_length_ms(const std::filesystem::path& path) {
    const std::string bytes = read_file(path);
    const auto little_endian = [&](std::size_t offset, std::size_t width) {
        std::uint32_t value = 0;
        for (std::size_t i = width; i-- > 0;) {
            value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
        }
        return value;
    };
    std::uint32_t channels = 0;
    std::uint32_t rate_hz = 0;
    std::uint32_t bits = 0;
    for (std::size_t offset = 12; offset + 8 <= bytes.size();) {
        const std::string id = bytes.substr(offset, 4);
        const std::size_t body = offset + 8;
        if (id == "fmt ") {
            channels = little_endian(body + 2, 2);
            rate_hz = little_endian(body + 4, 4);
            bits = little_endian(body + 14, 2);
        } else if (id == "data" && channels > 0 && rate_hz > 0 && bits > 0) {
            const double frames = static_cast<double>(bytes.size() - body) / (channels * bits / 8);
            return 1000.0 * frames / rate_hz;
        }
        offset = body + little_endian(offset + 4, 4);
    }
    throw std::runtime_error(path.string() + " holds no WAV data");
}

void bench_sweeps(const std::filesystem::path& work_dir, MemoryFigures& memory) {
    std::printf("Sweeps, sound captured through ALSA's file plugin over a null device; the capture's\n"
                "length read from the WAV file, and the process's start to exit, median of %d runs\n",
                repeats);
    for (const NamedSweepProgram& sweep : sweep_programs) {
        const std::string name(sweep.name);
        const std::string path = program_path(name);
        if (!std::filesystem::exists(path)) {
            std::printf("  %s: not built, skipped\n", name.c_str());
            continue;
        }
        const std::filesystem::path capture_file = work_dir / (name + ".wav");
        std::vector<double> captured_ms;
        const std::vector<double> wall_ms = repeated([&] {
            const auto start = Clock::now();
            if (captured_sweep_run(path, capture_file).exit_code != 0) {
                throw std::runtime_error(path + " did not end with exit code 0");
            }
            const double wall = milliseconds_since(start);
            captured_ms.push_back(capture_length_ms(capture_file));
            return wall;
        });
        const double nominal_ms = 2.0 * sweep.program.loop.iteration_count * sweep.program.loop.tone_time_ms;
        std::printf("  %-8s nominal %3.0f ms, captured %6.2f ms (%+.2f); start to exit %6.2f ms (worst %6.2f)\n",
                    name.c_str(), nominal_ms, median(captured_ms), median(captured_ms) - nominal_ms, median(wall_ms),
                    worst(wall_ms));
        memory.emplace_back(name, captured_sweep_run(path, capture_file).peak_memory_kib);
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
