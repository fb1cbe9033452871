// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The process edge on the fake platform: the end runs the handlers, as exit
// does, and is then thrown to the test instead of ending its process.
#include "console/edges/process.h"

#include "console/fake/state.h"

namespace console {

void at_process_end(void (*handler)()) { fake::platform_state().end_handlers.push_back(handler); }

void end_process(std::uint8_t exit_code) {
    std::vector<void (*)()>& handlers = fake::platform_state().end_handlers;
    while (!handlers.empty()) {
        void (*handler)() = handlers.back();
        handlers.pop_back();
        handler();
    }
    fake::record(fake::Event::Kind::process_end);
    throw fake::ProcessEnded{exit_code};
}

}  // namespace console
