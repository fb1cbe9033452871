# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# The build type of a configuration that names none (a plain `cmake -S . -B b`,
# the fuzzers' build): optimised with debug information. The presets name theirs.
if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()
