// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
#include "tests/latin1_locale.h"

#include <stdexcept>

#include "tests/spawned_process.h"

Latin1Locale::Latin1Locale() {
    const std::string output = (directory_.path() / name).string();
    if (Process({"localedef", "--no-archive", "-i", "fi_FI", "-f", "ISO-8859-1", output}, environment_with({})).wait() != 0) {
        throw std::runtime_error("localedef could not make " + output);
    }
}
