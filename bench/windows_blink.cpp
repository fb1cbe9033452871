// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The CPU that the Windows quiz, wine's console and wine's server spend while
// the quiz waits for a key, in a prefix of the bench's own: with nothing
// blinking (the floor), with one verdict blinking, and with 35 verdicts
// written in a 1000-row buffer, of which the window shows a few.
#include "bench/windows_blink.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "harness/pty_session.h"
#include "tests/quiz_answers.h"

namespace {

using namespace std::chrono_literals;

constexpr auto wine_limit = 120s;
constexpr auto idle_time = 10s;

struct CpuUse {
    double seconds = 0;         // user and system time
    std::size_t processes = 0;  // counted
};

// The CPU time of every process of the prefix (the quiz, the probe, wine's
// console, its server and services, which inherit WINEPREFIX).
CpuUse prefix_cpu(const std::string& prefix) {
    const std::string marker = std::string("WINEPREFIX=") + prefix + '\0';
    CpuUse use;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream environ_file(entry.path() / "environ", std::ios::binary);
        const std::string environ((std::istreambuf_iterator<char>(environ_file)), std::istreambuf_iterator<char>());
        if (environ.find(marker) == std::string::npos) {
            continue;
        }
        std::ifstream stat_file(entry.path() / "stat");
        std::string stat;
        std::getline(stat_file, stat);
        // The fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 0; i < 11; ++i) {
            fields >> field;
        }
        double user_ticks = 0;
        double system_ticks = 0;
        fields >> user_ticks >> system_ticks;
        use.seconds += (user_ticks + system_ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
        ++use.processes;
    }
    return use;
}

struct IdleFigure {
    double percent_of_a_core;
    std::size_t processes;
};

std::vector<std::string> wine_quiz(const std::string& bin_dir, const std::vector<std::string>& probe_options) {
    std::vector<std::string> command = {"wine", bin_dir + "/console_probe.exe"};
    command.insert(command.end(), probe_options.begin(), probe_options.end());
    command.push_back(bin_dir + "/quiz.exe");
    return command;
}

// The share of one core the prefix's processes took while the quiz waited,
// once the keys were answered and the next question shown.
IdleFigure idle_cost(const std::string& bin_dir, const std::string& prefix, const std::vector<std::string>& options,
                     const std::string& keys, const std::string& shown) {
    PtySession quiz(wine_quiz(bin_dir, options),
                    {{"WINEPREFIX", prefix}, {"WINEDEBUG", "-all"}, {"LANG", "C.UTF-8"}, {"DISPLAY", std::nullopt}});
    if (!quiz.wait_for_text("3) Ateenassa", wine_limit)) {
        throw std::runtime_error("the Windows quiz did not start under wine");
    }
    quiz.wait_until([&] { return (quiz.mode().c_lflag & (ECHO | ICANON)) == 0; }, wine_limit);
    quiz.type(keys);
    if (!quiz.wait_for_text(shown, wine_limit)) {
        throw std::runtime_error("the Windows quiz did not show " + shown);
    }
    std::this_thread::sleep_for(1s);  // the wine processes settle after drawing
    const CpuUse before = prefix_cpu(prefix);
    std::this_thread::sleep_for(idle_time);
    const CpuUse after = prefix_cpu(prefix);
    return {(after.seconds - before.seconds) / std::chrono::duration<double>(idle_time).count() * 100, after.processes};
}

}  // namespace

void bench_windows_blink(const std::filesystem::path& work_dir) {
    const char* bin_dir = std::getenv("WINDOWS_BIN_DIR");
    std::printf("Windows quiz under wine, idle at a question: CPU of the quiz, wine's console and its server\n");
    if (bin_dir == nullptr || !std::filesystem::exists(std::filesystem::path(bin_dir) / "quiz.exe")) {
        std::printf("  no Windows build in WINDOWS_BIN_DIR, skipped\n\n");
        return;
    }
    const std::string prefix = (work_dir / "wine-prefix").string();
    const std::string answers = wrong_answers();
    const std::string right = right_answers();
    const IdleFigure floor = idle_cost(bin_dir, prefix, {}, right.substr(0, 1), "Kysymys 2");
    const IdleFigure one = idle_cost(bin_dir, prefix, {}, answers.substr(0, 1), "Kysymys 2");
    const IdleFigure many = idle_cost(bin_dir, prefix, {"--buffer-rows", "1000"}, answers.substr(0, 35), "Kysymys 36");
    const auto print = [](const char* label, const IdleFigure& figure) {
        std::printf("  %-44s %6.2f %% of a core (%zu processes)\n", label, figure.percent_of_a_core, figure.processes);
    };
    print("nothing blinking (a right answer)", floor);
    print("one verdict blinking", one);
    print("35 verdicts in a 1000-row buffer", many);
    std::printf("  %-44s %6.2f\n", "ratio of 35 verdicts to one", many.percent_of_a_core / one.percent_of_a_core);
    std::printf("  (over %lld s each; the window shows 2 or 3 of the 35)\n\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(idle_time).count()));
}
