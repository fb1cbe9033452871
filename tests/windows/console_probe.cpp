// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Runs a program on this console and prints the console's state (input and
// output modes, attributes, output code page) from before and after it, then
// ends with the program's exit code: for the tests under wine, which cannot
// see a console's state from outside.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string console_state() {
    DWORD input_mode = 0;
    DWORD output_mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &input_mode);
    GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &output_mode);
    GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info);
    char text[128];
    std::snprintf(text, sizeof text, "input %lx output %lx attributes %x code page %u", input_mode, output_mode,
                  info.wAttributes, GetConsoleOutputCP());
    return text;
}

// The break is the program's: the probe outlives it to read the console.
BOOL WINAPI outlive_break(DWORD) { return TRUE; }

}  // namespace

int main() {
    // The command line after the probe's own name, as the program's.
    std::wstring command = GetCommandLineW();
    const std::size_t program_start = command.find(L' ');
    if (program_start == std::wstring::npos) {
        std::fputs("usage: console_probe PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    command = command.substr(program_start + 1);
    SetConsoleCtrlHandler(outlive_break, TRUE);
    const std::string before = console_state();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fputs("console_probe: the program did not start\n", stderr);
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    std::printf("console before: %s\r\nconsole after: %s\r\n", before.c_str(), console_state().c_str());
    std::fflush(stdout);
    return static_cast<int>(exit_code);
}
