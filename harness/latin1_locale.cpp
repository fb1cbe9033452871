// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The Latin-1 locale compiled by localedef.
#include "harness/latin1_locale.h"

#include <stdexcept>

#include "harness/process.h"

Latin1Locale::Latin1Locale() {
    const std::string output = (directory_.path() / name).string();
    if (start_process({{"localedef", "--no-archive", "-i", "fi_FI", "-f", "ISO-8859-1", output}, {}}).wait() != 0) {
        throw std::runtime_error("localedef could not make " + output);
    }
}
