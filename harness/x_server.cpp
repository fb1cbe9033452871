// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Xvfb started on the display it picks, and xdotool run against it.
#include "harness/x_server.h"

#include <unistd.h>

#include <stdexcept>

XServer::XServer() {
    // Xvfb writes its display's number to its standard output, and nothing else.
    Pipe display_pipe = make_pipe();
    xvfb_.emplace(
        start_process({{"Xvfb", "-displayfd", "1", "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}},
                      {.output = display_pipe.write_end.get()}));
    display_pipe.write_end.reset();
    std::string number;
    char digit = 0;
    while (read(display_pipe.read_end.get(), &digit, 1) == 1 && digit != '\n') {
        number += digit;
    }
    if (number.empty()) {
        throw std::runtime_error("Xvfb gave no display");
    }
    display_ = ":" + number;
}

bool XServer::xdotool(const std::vector<std::string>& arguments, std::chrono::milliseconds limit) const {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess run = start_process({command, {{"DISPLAY", display_}, {"LC_ALL", "C.UTF-8"}}});
    return run.wait_for(limit) && run.exit_code() == 0;
}
