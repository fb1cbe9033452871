# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# The flags of everything the shipped programs are built from: no exceptions
# (and no heap, by the code's own rule), so that the programs need no C++
# runtime library when they run; the test programs_need_no_cxx_runtime checks
# it. Tests and tools keep the full library. The shipped code also converts no
# number silently.
function(use_shipped_flags)
    foreach(target IN LISTS ARGN)
        target_compile_options(${target} PRIVATE -fno-exceptions -Wconversion -Wsign-conversion)
    endforeach()
endfunction()
