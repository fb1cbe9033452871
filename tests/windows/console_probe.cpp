// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Runs a program on this console and prints the console's state (input and
// output modes, attributes, output code page) from before and after it, then
// ends with the program's exit code, and how long the program ran: for the
// tests under wine, which cannot see a console's state from outside. Options before the program set the
// console up first, for the program to start from a state of the test's:
//   --state INPUT OUTPUT ATTRIBUTES CODE_PAGE  the modes and attributes (hex), the code page
//   --buffer-rows ROWS                         a buffer of that many rows
//   --mark-bottom-row                          "MARK" on the window's bottom row
//   --watch TEXT FILE                          while the program runs, the attribute of each
//                                              row of the window that begins with TEXT, a line
//                                              "top ROW: ROW=ATTRIBUTE ..." in FILE at each change
//   --watch-every-look TEXT FILE               the same, a line at each look (every 20 ms)
//   --watch-input-mode FILE                    while the program runs, the console's input mode
//                                              (hex), a line in FILE at each change
// (Wine's console in a terminal draws a change of attributes at its row in
// the buffer, not in the window, so only the console itself shows a tall one's.)
// The console's own state is put back before the lines are printed, so that
// they show whatever the program left.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct ConsoleState {
    DWORD input_mode = 0;
    DWORD output_mode = 0;
    WORD attributes = 0;
    UINT code_page = 0;
};

ConsoleState console_state() {
    ConsoleState state;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &state.input_mode);
    GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &state.output_mode);
    GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info);
    state.attributes = info.wAttributes;
    state.code_page = GetConsoleOutputCP();
    return state;
}

void set_console_state(const ConsoleState& state) {
    SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), state.input_mode);
    SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), state.output_mode);
    SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), state.attributes);
    SetConsoleOutputCP(state.code_page);
}

std::string text_of(const ConsoleState& state) {
    char text[128];
    std::snprintf(text, sizeof text, "input %lx output %lx attributes %x code page %u", state.input_mode,
                  state.output_mode, state.attributes, state.code_page);
    return text;
}

void set_buffer_rows(SHORT rows) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(output, &info);
    SetConsoleScreenBufferSize(output, COORD{info.dwSize.X, rows});
}

void mark_bottom_row() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(output, &info);
    const COORD home = info.dwCursorPosition;
    SetConsoleCursorPosition(output, COORD{0, info.srWindow.Bottom});
    DWORD written = 0;
    WriteConsoleW(output, L"MARK", 4, &written, nullptr);
    SetConsoleCursorPosition(output, home);
}

// The command line's words after the probe's own name; the rest from the first
// word that is no option on is the program's command line.
std::vector<std::wstring> words_of(const std::wstring& line) {
    std::vector<std::wstring> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = std::min(line.find(L' ', at), line.size());
        if (end > at) {
            words.push_back(line.substr(at, end - at));
        }
        at = end + 1;
    }
    return words;
}

struct Watch {
    std::wstring text;
    FILE* log = nullptr;
    bool every_look = false;
    FILE* input_mode_log = nullptr;
    HANDLE stop = nullptr;
};
Watch watch;

// The rows of the window that begin with the watched text, and their first cell's attribute.
std::string watched_rows() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(output, &info);
    char entry[32];
    std::snprintf(entry, sizeof entry, "top %d:", info.srWindow.Top);
    std::string rows = entry;
    for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
        std::wstring characters(watch.text.size(), L' ');
        WORD attribute = 0;
        DWORD read = 0;
        ReadConsoleOutputCharacterW(output, characters.data(), static_cast<DWORD>(characters.size()), COORD{0, row},
                                    &read);
        ReadConsoleOutputAttribute(output, &attribute, 1, COORD{0, row}, &read);
        if (characters == watch.text) {
            std::snprintf(entry, sizeof entry, " %d=%x", row, attribute);
            rows += entry;
        }
    }
    return rows;
}

// Writes the line to the log when it differs from the last one written there, or always.
void log_change(FILE* log, const std::string& line, std::string& last, bool always = false) {
    if (always || line != last) {
        std::fprintf(log, "%s\n", line.c_str());
        std::fflush(log);
        last = line;
    }
}

std::string input_mode() {
    DWORD mode = 0;
    GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
    char text[16];
    std::snprintf(text, sizeof text, "%lx", mode);
    return text;
}

DWORD WINAPI watch_loop(void*) {
    std::string last_rows;
    std::string last_mode;
    constexpr DWORD sample_ms = 20;
    while (WaitForSingleObject(watch.stop, sample_ms) == WAIT_TIMEOUT) {
        if (watch.log != nullptr) {
            log_change(watch.log, watched_rows(), last_rows, watch.every_look);
        }
        if (watch.input_mode_log != nullptr) {
            log_change(watch.input_mode_log, input_mode(), last_mode);
        }
    }
    return 0;
}

unsigned long hex(const std::wstring& word) { return std::wcstoul(word.c_str(), nullptr, 16); }

// The break is the program's: the probe outlives it to read the console.
BOOL WINAPI outlive_break(DWORD) { return TRUE; }

}  // namespace

int main() {
    const std::vector<std::wstring> words = words_of(GetCommandLineW());
    const ConsoleState own = console_state();
    std::size_t at = 1;
    for (; at < words.size() && words[at].rfind(L"--", 0) == 0; ++at) {
        if (words[at] == L"--state" && at + 4 < words.size()) {
            set_console_state({hex(words[at + 1]), hex(words[at + 2]), static_cast<WORD>(hex(words[at + 3])),
                               static_cast<UINT>(std::wcstoul(words[at + 4].c_str(), nullptr, 10))});
            at += 4;
        } else if (words[at] == L"--buffer-rows" && at + 1 < words.size()) {
            set_buffer_rows(static_cast<SHORT>(std::wcstoul(words[++at].c_str(), nullptr, 10)));
        } else if (words[at] == L"--mark-bottom-row") {
            mark_bottom_row();
        } else if ((words[at] == L"--watch" || words[at] == L"--watch-every-look") && at + 2 < words.size()) {
            watch.every_look = words[at] == L"--watch-every-look";
            watch.text = words[at + 1];
            watch.log = _wfopen(words[at + 2].c_str(), L"w");
            at += 2;
        } else if (words[at] == L"--watch-input-mode" && at + 1 < words.size()) {
            watch.input_mode_log = _wfopen(words[++at].c_str(), L"w");
        } else {
            break;
        }
    }
    if (at == words.size()) {
        std::fputs(
            "usage: console_probe [--state INPUT OUTPUT ATTRIBUTES CODE_PAGE] [--buffer-rows ROWS] "
            "[--mark-bottom-row] [--watch[-every-look] TEXT FILE] [--watch-input-mode FILE] PROGRAM [ARGUMENT...]\n",
            stderr);
        return 2;
    }
    std::wstring command;
    for (std::size_t word = at; word < words.size(); ++word) {
        command += (command.empty() ? L"" : L" ") + words[word];
    }
    SetConsoleCtrlHandler(outlive_break, TRUE);
    const ConsoleState before = console_state();
    LARGE_INTEGER frequency{};
    LARGE_INTEGER started{};
    LARGE_INTEGER ended{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&started);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fputs("console_probe: the program did not start\n", stderr);
        return 2;
    }
    HANDLE watcher = nullptr;
    if (watch.log != nullptr || watch.input_mode_log != nullptr) {
        watch.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        watcher = CreateThread(nullptr, 0, watch_loop, nullptr, 0, nullptr);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    QueryPerformanceCounter(&ended);
    if (watcher != nullptr) {
        SetEvent(watch.stop);
        WaitForSingleObject(watcher, INFINITE);
        for (FILE* log : {watch.log, watch.input_mode_log}) {
            if (log != nullptr) {
                std::fclose(log);
            }
        }
    }
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    const ConsoleState after = console_state();
    set_console_state(own);
    const long long ran_ms = (ended.QuadPart - started.QuadPart) * 1000 / frequency.QuadPart;
    std::printf("console before: %s\r\nconsole after: %s\r\nran for: %lld ms\r\n", text_of(before).c_str(),
                text_of(after).c_str(), ran_ms);
    std::fflush(stdout);
    return static_cast<int>(exit_code);
}
