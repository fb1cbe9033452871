// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A Finnish locale in ISO-8859-1, compiled by localedef into a directory of
// its own, for programs started with LOCPATH set to it.
#pragma once

#include <string>

#include "harness/temp_directory.h"

class Latin1Locale {
public:
    static constexpr const char* name = "fi_FI.ISO-8859-1";

    // Throws when localedef fails.
    Latin1Locale();

    // The value of LOCPATH that finds it.
    std::string locpath() const { return directory_.path().string(); }

private:
    TempDirectory directory_{"latin1-locale"};
};
